#pragma once

#include "FieldValidation.h"

// Whether the order of a value against an operand (negative, zero or positive, as a three-way
// comparison gives it) satisfies a comparison operator. The field conditions and the subfile filters
// decide their comparisons here, so both read "<>" or ">=" alike.
[[nodiscard]] inline bool xfOrderSatisfies(xfConditionOperator op, int order) {
    switch (op) {
    case xfConditionOperator::Equal:
        return order == 0;
    case xfConditionOperator::Less:
        return order < 0;
    case xfConditionOperator::Greater:
        return order > 0;
    case xfConditionOperator::NotEqual:
        return order != 0;
    case xfConditionOperator::LessOrEqual:
        return order <= 0;
    case xfConditionOperator::GreaterOrEqual:
        return order >= 0;
    }
    return false;
}
