/*
 * Accepts input of up to bound_ UTF-16 units and refuses anything longer whole, reporting the
 * length it would have had to OnRefused.
 */
#include "LineBoundValidator.h"

QValidator::State TLineBoundValidator::validate(QString& Input, int& /*Pos*/) const {
    if (Input.size() <= bound_)
        return Acceptable;
    if (OnRefused)
        OnRefused(Input.size());
    return Invalid;
}
