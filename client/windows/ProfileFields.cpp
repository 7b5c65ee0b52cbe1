/*
 * Lays out the profile's seven fields as labelled rows, in a fixed order, with a picture panel to
 * their right; the caller gets back a parentless row layout to add to its own layout.
 */
#include "ProfileFields.h"

#include "FormControls.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace ProfileFields {

QHBoxLayout* Rows(QWidget* Parent, const Fields& Fields, QWidget* Picture) {
    QGridLayout* rows = FormControls::LabelledRows(Parent, {{"Nickname:", Fields.NickName},
                                                            {"Location:", Fields.Location},
                                                            {"Comment:", Fields.Comment},
                                                            {"E-mail:", Fields.Email},
                                                            {"Gender:", Fields.Gender},
                                                            {"Age:", Fields.Age},
                                                            {"Notes:", Fields.Notes}});
    auto* top = new QHBoxLayout;
    // Stretch 1 here and 0 below give all spare width to the rows; AlignTop keeps the picture from
    // stretching to the rows' height.
    top->addLayout(rows, 1);
    top->addWidget(Picture, 0, Qt::AlignTop);
    return top;
}

} // namespace ProfileFields
