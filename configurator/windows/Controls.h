#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

// Controls made with their object name (the control's name in its window, such as bitbtn1, by
// which findChild looks it up) and, for buttons, an accessible name.

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text,
                               const QString& accessible) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    return button;
}

// One of the update's four options as a check box, ticked, its text its accessible name.
inline QCheckBox* MakeOption(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setAccessibleName(text);
    box->setChecked(true);
    return box;
}
