#include "slotbox.h"

#include <QValidator>

namespace {

class BlankControlCharacters : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int & /*position*/) const override
    {
        for (QChar &character : input) {
            if (character.category() == QChar::Other_Control)
                character = QLatin1Char(' ');
        }
        return Acceptable;
    }
};

} // namespace

SlotBox::SlotBox(QWidget *parent) : TextBox(parent)
{
    setValidator(new BlankControlCharacters(this));
    // A text set from outside (the station file, a front end) leaves the cursor at its end.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus())
            setCursorPosition(0);
    });
}
