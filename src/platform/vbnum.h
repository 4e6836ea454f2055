// Number semantics of the original Basic code, made explicit.
//
// The score format, the settings array and much of the editor logic were
// written against Basic's conversions: stores into integer variables round
// to the nearest whole number with halves going to the even neighbour, an
// out-of-range store raises an overflow error, and "\" divides whole numbers.
// Every such conversion goes through these helpers so that overflow is an
// exception the calling procedure handles, never undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumi {

// Basic's run-time errors that procedures of this program catch and handle.
enum class VbErr : int {
    InvalidCall = 5,
    Overflow = 6,
    Subscript = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    InputPastEnd = 62,
    FileIo = 75,
};

class VbError : public std::runtime_error {
public:
    VbError(VbErr code, const std::string& what) : std::runtime_error(what), code_(code) {}
    VbErr code() const noexcept { return code_; }

private:
    VbErr code_;
};

// Round to the nearest whole number, halves to the even neighbour.
inline double roundHalfEven(double v) noexcept { return std::nearbyint(v); }

namespace detail {
template <typename T>
T storeWhole(double v, double lo, double hi, const char* type) {
    if (std::isnan(v)) throw VbError(VbErr::Overflow, std::string("overflow in store to ") + type);
    const double r = roundHalfEven(v);
    if (r < lo || r > hi) throw VbError(VbErr::Overflow, std::string("overflow in store to ") + type);
    return static_cast<T>(r);
}
}  // namespace detail

// CLng / store into a 32-bit integer.
inline int32_t toInt32(double v) { return detail::storeWhole<int32_t>(v, -2147483648.0, 2147483647.0, "Long"); }
// CInt / store into a 16-bit integer.
inline int16_t toInt16(double v) { return detail::storeWhole<int16_t>(v, -32768.0, 32767.0, "Integer"); }
// CByte / store into a byte.
inline uint8_t toByte(double v) { return detail::storeWhole<uint8_t>(v, 0.0, 255.0, "Byte"); }

// Store into a single-precision float: values beyond its range overflow.
inline float toSingle(double v) {
    if (std::isnan(v) || std::fabs(v) > 3.4028234663852886e38)
        throw VbError(VbErr::Overflow, "overflow in store to Single");
    return static_cast<float>(v);
}

// Int(): the greatest whole number not above v.  Fix(): v cut toward zero.
inline double vbInt(double v) noexcept { return std::floor(v); }
inline double vbFix(double v) noexcept { return std::trunc(v); }

// a \ b: both operands rounded to whole numbers first, quotient cut toward zero.
inline int32_t intDiv(double a, double b) {
    const int64_t x = toInt32(a);
    const int64_t y = toInt32(b);
    if (y == 0) throw VbError(VbErr::DivisionByZero, "division by zero");
    return detail::storeWhole<int32_t>(static_cast<double>(x / y), -2147483648.0, 2147483647.0, "Long");
}

// a Mod b with the same operand rounding; the sign follows a.
inline int32_t vbMod(double a, double b) {
    const int64_t x = toInt32(a);
    const int64_t y = toInt32(b);
    if (y == 0) throw VbError(VbErr::DivisionByZero, "division by zero");
    return static_cast<int32_t>(x % y);
}

// A value brought into the 32-bit range (NaN as 0): for positions that must
// never raise, where a wrong place is better than no picture at all.
inline int32_t clampToInt32(double v) noexcept {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(roundHalfEven(v));
}

// A settings value used as an index or count: nearest whole number, halves even.
inline int32_t wholeOf(float v) { return toInt32(v); }

}  // namespace lumi
