#pragma once

#include <string>
#include <vector>

// The lexical side of level sources: files read with their includes, lines cut into tokens.

namespace levelc {

// One token: a positional word or quoted text (key empty), or key=value. Sources are UTF-8;
// quoted values have their escapes resolved: \" \\ and \xNN, the character U+00NN.
struct Token {
    std::string key;
    std::string value;
    bool quoted = false;
};

// One non-empty source line with where it came from.
struct SourceLine {
    std::string file;
    int number = 0;
    std::vector<Token> tokens;
};

// "file:line: error: text".
std::string sourceError(const SourceLine& line, const std::string& text);

// Cuts one line into tokens; `#` outside quotes starts a comment. False with a message when a
// quote is not closed or an escape is malformed.
bool tokenizeLine(const std::string& text, std::vector<Token>& out, std::string& error);

// Reads a source held in memory (named fileName) into its lines, replacing every
// `include "file"` line by the lines of that file (relative to the including file's folder, at
// most 16 deep, never itself again). Problems go to errors as "file:line: error: text".
void readSourceLines(const std::string& fileName, const std::string& text,
                     std::vector<SourceLine>& lines, std::vector<std::string>& errors);
// The same for a file on disk; a file that cannot be read is one error.
bool readSourceFile(const std::string& path, std::vector<SourceLine>& lines,
                    std::vector<std::string>& errors);

} // namespace levelc
