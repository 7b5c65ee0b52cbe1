#pragma once
// What a text document shows, read back for tests: its paragraphs, pictures and links.
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <string>
#include <utility>
#include <vector>

namespace kavio::test {

// The text of each paragraph, in order.
inline std::vector<QString> paragraphs(const QTextDocument& doc) {
    std::vector<QString> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out.push_back(b.text());
    return out;
}

// The names of the pictures in the document, in order.
inline std::vector<QString> pictures(const QTextDocument& doc) {
    std::vector<QString> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out.push_back(it.fragment().charFormat().toImageFormat().name());
    return out;
}

// Anchor runs as (text, target).
using Links = std::vector<std::pair<std::string, std::string>>;

// The runs of neighbouring anchor fragments with one target, in order.
inline Links links(const QTextDocument& doc) {
    Links out;
    int lastEnd = -1;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isAnchor())
                continue;
            const std::string href = f.charFormat().anchorHref().toStdString();
            if (f.position() == lastEnd && out.back().second == href)
                out.back().first += f.text().toStdString();
            else
                out.emplace_back(f.text().toStdString(), href);
            lastEnd = f.position() + f.length();
        }
    return out;
}

} // namespace kavio::test
