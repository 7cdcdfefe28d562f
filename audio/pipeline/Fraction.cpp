/*
 * Evaluates and compares fractions without normalizing their signs, treating x/0 as a signed
 * infinity and 0/0 as zero.
 */
#include "audio/pipeline/Fraction.h"

#include <limits>

namespace audio {

namespace {

bool is_positive(const Fraction& f) { return f.num != 0 && f.den != 0 && (f.num < 0) == (f.den < 0); }

bool is_negative(const Fraction& f) { return f.num != 0 && f.den != 0 && (f.num < 0) != (f.den < 0); }

}  // namespace

double Fraction::value() const {
    if (den == 0) {
        return num == 0 ? 0.0 : num > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(num) / den;
}

bool operator>(const Fraction& a, const Fraction& b) {
    // With equal denominators the numerators decide, in reversed order when the denominator is
    // negative.
    if (a.den == b.den) {
        return a.den > 0 ? a.num > b.num : a.den < 0 ? a.num < b.num : false;
    }
    if (a.den != 0 && b.den != 0) {
        // Cross-products of 32-bit values fit in 64 bits. Opposite denominator signs flip the
        // inequality: for 1/-2 > 1/3 the products are 3 and -2, the comparison is reversed, and
        // the result is false.
        int64_t left = int64_t{a.num} * b.den;
        int64_t right = int64_t{b.num} * a.den;
        bool reversed = (a.den < 0) != (b.den < 0);
        return reversed ? left < right : left > right;
    }
    if (b.den == 0) {
        return b.num == 0 ? is_positive(a) : b.num < 0;
    }
    return a.num != 0 ? a.num > 0 : is_negative(b);
}

}  // namespace audio
