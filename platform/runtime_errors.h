// Runtime errors: the runtime's three errors, each code with its text, how
// one is shown (stderr, and a message box on Windows), and the arithmetic
// trap, which is shown as a division by zero.
// Depends on: lifecycle (the end that an error makes); the Win32 message
// box on Windows.
#pragma once

namespace platform {

struct RuntimeError {
    int code;
    const char* text;
};

// The runtime's errors.
inline constexpr RuntimeError kIllegalFunctionCall{5, "Illegal function call"};
inline constexpr RuntimeError kSubscriptOutOfRange{9, "Subscript out of range"};
inline constexpr RuntimeError kDivisionByZero{11, "Division by zero"};

// Shows the error, then ends the program with exit code 1: the program
// thread stops here.
[[noreturn]] void RaiseRuntimeError(const RuntimeError& error);

}  // namespace platform
