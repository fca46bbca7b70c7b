#pragma once

#include "platform/AXTypes.h"

#include <optional>

// The outcome of a read that can fail: either a failure carrying the Accessibility status (the success
// status when the value was there but of the wrong type, or required and absent), or a value that may be
// absent.
template <typename T>
struct AXReadResult
{
    std::optional<AXError> failure;
    std::optional<T> value;

    static AXReadResult makeFailure(AXError error) { return {error, std::nullopt}; }
    static AXReadResult makeValue(std::optional<T> value) { return {std::nullopt, std::move(value)}; }

    bool failed() const { return failure.has_value(); }
    // Most callers treat a failure like an absent value.
    std::optional<T> valueOrAbsent() const { return failed() ? std::nullopt : value; }
    T valueOr(T fallback) const { return valueOrAbsent().value_or(std::move(fallback)); }
};
