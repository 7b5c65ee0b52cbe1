#pragma once
// What a text document shows, read back for tests: its paragraphs and its pictures.
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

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

} // namespace kavio::test
