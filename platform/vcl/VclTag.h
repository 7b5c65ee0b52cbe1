#pragma once
// The Tag every control and form carries: a number the program keeps on it (0 until set).
#include <QObject>

namespace vcl {

inline int tag(const QObject* object) {
    return object ? object->property("Tag").toInt() : 0;
}

inline void setTag(QObject* object, int value) {
    if (object)
        object->setProperty("Tag", value);
}

} // namespace vcl
