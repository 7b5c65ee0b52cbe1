#pragma once
// The header lines of one HTTP reply, in the order they were parsed. The parser fills a current
// line (name, then value) and commits it.
#include "HTTPHeaderLine.h"

#include <optional>
#include <vector>

class CHTTPMessage {
public:
    // Index of the first line whose name equals the given one byte for byte (letter case
    // counts), or -1.
    int findHeader(const TDesC8& name) const;
    // The value of the line at an index findHeader gave; an empty value for any other index.
    const TDesC8& getHeaderValue(int index) const;
    // The name of the line at an index; an empty name for any other index.
    const TDesC8& getHeaderName(int index) const;
    int getCount() const { return static_cast<int>(lines.size()); }

    // The parser's operations. setName starts a current line when there is none.
    void setName(const uint8_t* bytes, int count);
    void setValue(const uint8_t* bytes, int count);
    // Appends the current line to the lines; nothing when there is none.
    void commit();
    // Forgets every line and the current line.
    void Clear();

private:
    std::vector<CHTTPHeaderLine> lines;
    std::optional<CHTTPHeaderLine> current;
    CHTTPHeaderLine none;
};
