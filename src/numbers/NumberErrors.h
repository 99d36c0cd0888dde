// Exception types thrown by the big-number code, so callers can tell a bad text from a bad sum.
#pragma once

#include <stdexcept>
#include <string>

namespace bz {

// Base of every error raised by BigDecimal and BigNumber; catch this to catch them all.
class NumberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not an optional sign, digits and at most one decimal separator.
class FormatError final : public NumberError {
public:
    using NumberError::NumberError;
};

// Division by a zero value or by an absent divisor; also zero raised to a negative power
// (message "cannot raise zero to a negative power").
class DivideByZeroError final : public NumberError {
public:
    explicit DivideByZeroError(const std::string& message = "Attempted to divide by zero.")
        : NumberError(message) {}
};

// A bad argument: NaN ("Argument is not a number"), an infinity ("Argument is infinity"),
// a wrong type in the untyped comparison ("Argument must be of type BigDecimal"), a negative
// scale or a bad decimal separator.
class ArgumentError final : public NumberError {
public:
    using NumberError::NumberError;
};

// A result too large to hold (digit count, scale or unit index past the limits below);
// raised instead of exhausting memory on hostile input.
class OverflowError final : public NumberError {
public:
    using NumberError::NumberError;
};

}  // namespace bz
