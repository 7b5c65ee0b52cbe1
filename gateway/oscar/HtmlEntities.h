#pragma once
// The entities of the HTML that ICQ and AIM carry: "<", ">" and "&" as "&lt;", "&gt;" and
// "&amp;".
#include "Descriptors.h"

// out becomes in with the three characters as entities, cut at out's capacity, never inside an
// entity or a UTF-8 character. False when the text was cut.
bool htmlEscape(TDes8& out, const TDesC8& in);
// out becomes in with "&amp;" as "&", and "&gt" and "&lt" with any fourth byte as ">" and "<";
// any other "&" stays. Bytes that find out full are dropped.
void htmlUnescape(const TDesC8& in, TDes8& out);
