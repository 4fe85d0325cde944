/*
 * Checks that a node name holding control characters survives writing and parsing, and is then
 * listed with those characters as visible hex escapes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/meshlib/GdWriter.h"
#include "tools/meshlib/RecordReader.h"

namespace {

TEST(GdDump, NamesFromTheFileArePrintedEscaped) {
    // A node name that would clear the terminal and forge a line of the listing.
    GdModel model;
    GdNode node;
    node.id = 1;
    node.name = "\x1b[2J\nnodes: 9";
    model.nodes.push_back(node);
    model.exports.push_back(GdExport{1, 1});
    const std::vector<std::uint8_t> bytes = writeGd(model);
    GdModel read;
    std::string error;
    ASSERT_TRUE(parseGd(bytes, read, error)) << error;
    const std::string listing = describeGd(read);
    EXPECT_NE(listing.find("name \"\\x1B[2J\\x0Anodes: 9\""), std::string::npos) << listing;
    // Apart from the listing's own line breaks, every byte must be printable ASCII, wherever in
    // the text it comes from.
    for (const char c : listing) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << int(byte);
    }
}

} // namespace
