#pragma once
// The profile's fields as both profile windows lay them out: a labelled row for each, in the
// profile's order, with the window's picture panel beside them at the top.
class QHBoxLayout;
class QWidget;

namespace ProfileFields {

struct Fields {
    QWidget* NickName;
    QWidget* Location;
    QWidget* Comment;
    QWidget* Email;
    QWidget* Gender;
    QWidget* Age;
    QWidget* Notes;
};

QHBoxLayout* Rows(QWidget* Parent, const Fields& Fields, QWidget* Picture);

} // namespace ProfileFields
