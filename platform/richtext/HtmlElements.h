#pragma once
// What HTML elements are, as our readers of peer HTML treat them.
#include <QStringView>

#include <initializer_list>

namespace richtext::HtmlElements {

inline bool IsOneOf(QStringView Name, std::initializer_list<const char16_t*> Names) {
    for (const char16_t* n : Names)
        if (Name == QStringView(n))
            return true;
    return false;
}

// Elements whose content is not shown as text.
inline bool IsHidden(QStringView Name) {
    return IsOneOf(Name, {u"style", u"script", u"title"});
}

// Elements that begin and end a paragraph.
inline bool IsBlock(QStringView Name) {
    return IsOneOf(Name,
                   {u"p",  u"div",    u"tr",      u"li",         u"table", u"hr",    u"h1",   u"h2", u"h3",
                    u"h4", u"h5",     u"h6",      u"blockquote", u"pre",   u"ul",    u"ol",   u"dl", u"dt",
                    u"dd", u"center", u"address", u"caption",    u"thead", u"tbody", u"tfoot"});
}

} // namespace richtext::HtmlElements
