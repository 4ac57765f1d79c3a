// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <string>
#include <utility>

// The failure classes the program raises. A command catches only the class it can
// explain in its own words; every other one reaches the application's error display.
class Exception : public std::exception
{
public:
    explicit Exception(std::string message)
        : m_message(std::move(message))
    {
    }
    const char *what() const noexcept override { return m_message.c_str(); }
    const std::string &Message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// A file could not be opened for reading.
class EFOpenError : public Exception
{
public:
    explicit EFOpenError(const std::string &path)
        : Exception("Cannot open file " + path)
    {
    }
};

// A file could not be created for writing.
class EFCreateError : public Exception
{
public:
    explicit EFCreateError(const std::string &path)
        : Exception("Cannot create file " + path)
    {
    }
};

// Reading the contents of a file that was opened failed.
class EReadError : public Exception
{
public:
    EReadError()
        : Exception("Error reading file")
    {
    }
};

// Writing the contents of a file that was created failed.
class EWriteError : public Exception
{
public:
    EWriteError()
        : Exception("Error writing file")
    {
    }
};

// A text larger than the editing area can hold.
class ECapacityError : public Exception
{
public:
    ECapacityError()
        : Exception("Text exceeds memo capacity")
    {
    }
};
