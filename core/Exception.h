#pragma once

#include <exception>

// The exception family of every reader, writer and system-object constructor.
//
// They are thrown by value and caught by reference. The outermost reader or writer of a format
// catches `IOException`, empties what it was filling and returns false or null; nothing lets an
// exception escape to the message loop.
class Exception : public std::exception {
public:
    ~Exception() override = default;
    const char* what() const noexcept override { return "Exception"; }
};

// A read or write past the end of a stream, or malformed data.
class IOException : public Exception {
public:
    const char* what() const noexcept override { return "IOException"; }
};

// A system object (thread, semaphore, device) could not be created.
class RCException : public Exception {
public:
    const char* what() const noexcept override { return "RCException"; }
};
