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

SlotBox::SlotBox(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new BlankControlCharacters(this));
}
