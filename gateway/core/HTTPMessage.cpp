/*
 * Holds the parsed header lines. setName and setValue fill a pending line, created on first use.
 * commit appends a copy of that line and empties it, so the next name starts a new line. Look-ups
 * with an index out of range return a reference into none, a line that is never filled.
 */
#include "HTTPMessage.h"

int CHTTPMessage::findHeader(const TDesC8& name) const {
    // The first match wins, so a repeated header yields its earliest line.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].getName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

const TDesC8& CHTTPMessage::getHeaderValue(int index) const {
    if (index < 0 || index >= getCount())
        return none.getValue();
    return lines[static_cast<size_t>(index)].getValue();
}

const TDesC8& CHTTPMessage::getHeaderName(int index) const {
    if (index < 0 || index >= getCount())
        return none.getName();
    return lines[static_cast<size_t>(index)].getName();
}

void CHTTPMessage::setName(const uint8_t* bytes, int count) {
    if (!current)
        current.emplace();
    current->setName(bytes, count);
}

void CHTTPMessage::setValue(const uint8_t* bytes, int count) {
    if (!current)
        current.emplace();
    current->setValue(bytes, count);
}

void CHTTPMessage::commit() {
    if (!current)
        return;
    lines.push_back(*current);
    current.reset();
}

void CHTTPMessage::Clear() {
    lines.clear();
    current.reset();
}
