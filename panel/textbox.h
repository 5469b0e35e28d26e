#pragma once

#include <QLineEdit>

// A line of text the user types: the port box and, through SlotBox, the station slots. Its
// accessible side answers a screen reader's queries for the character, word or sentence at,
// before or after an offset on its own: Qt 6.4's answers (QAccessibleTextInterface's
// textAtOffset() and textAfterOffset()) never return for an offset whose item reaches the
// end of the text, or for a word query at an offset before which no word starts, as an
// offset at the end of a text does; the window then hangs at full load.
// A text too long for the box shows its start again once the user leaves the box: a port's
// scheme and host, or a station's name, are read from their start.
class TextBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent);

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
