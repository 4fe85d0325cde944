#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/meshlib/GcpWriter.h"
#include "tools/meshlib/GdWriter.h"
#include "tools/meshlib/Shape2DWriter.h"

// Parses the three formats back into the writer's records, for the dump modes of gdtool and the
// writers' round-trip tests. Structure only: ids are not resolved and nothing is drawn. Each
// returns false with a message naming where the bytes ran out or went wrong; the whole input
// must be used.
bool parseGd(const std::vector<std::uint8_t>& bytes, GdModel& out, std::string& error);
bool parseGcp(const std::vector<std::uint8_t>& bytes, std::vector<GcpKey>& out,
              std::string& error);
bool parseShape2D(const std::vector<std::uint8_t>& bytes, std::vector<Shape2DRecord>& out,
                  std::string& error);

// The length of the PNG stream at the start of data (signature through the IEND chunk), 0 when
// it is not a whole PNG.
std::size_t pngStreamLength(const std::uint8_t* data, std::size_t size);

// Human-readable listings of the records.
std::string describeGd(const GdModel& model);
std::string describeGcp(const std::vector<GcpKey>& keys);
std::string describeShape2D(const std::vector<Shape2DRecord>& shapes);
