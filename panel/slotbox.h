#pragma once

#include "textbox.h"

// A frequency or name box of a station slot. It takes no control characters: a tab, a line
// end or any other one typed or pasted becomes a blank, so that a pasted list cannot put bytes
// into a command line that end it early or put the receiver out of step. A text too long for
// the box shows its start whenever the box is not being edited: after loading, too.
class SlotBox : public TextBox
{
    Q_OBJECT

public:
    explicit SlotBox(QWidget *parent);
};
