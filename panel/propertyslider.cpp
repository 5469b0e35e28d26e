#include "propertyslider.h"

#include "contrast.h"
#include "receiverproperties.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

namespace {

// The accessible side of a slider: what the value label shows, as a screen reader passes it
// on. The value is the label's number (the AM filter's bandwidth in kHz, not its property
// value), rising to the right, the minimum at the left end; the value with its unit leads
// the description, which a reader speaks after the value, since the value text itself does
// not reach every reader. A value set through it is the nearest one a position shows.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SliderAccessible(PropertySlider *slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is the second base, so its address differs from the object's. The
        // cast must be made here, because a void pointer carries no type by which the caller could
        // adjust it.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString shown = setting().valueCaption(slider()->propertyValue()).trimmed();
        if (kind == QAccessible::Value)
            return shown;
        if (kind == QAccessible::Description)
            return shown + '\n' + QAccessibleWidget::text(kind);
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return numberAt(slider()->value()); }
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        const double wanted = value.toDouble(&ok);
        if (!ok)
            return;
        int nearest = 0;
        for (int position = 1; position < setting().positionCount(); ++position) {
            if (std::abs(numberAt(position) - wanted) < std::abs(numberAt(nearest) - wanted))
                nearest = position;
        }
        slider()->stepTo(setting().valueAt(nearest));
    }
    QVariant minimumValue() const override { return numberAt(0); }
    QVariant maximumValue() const override { return numberAt(setting().positionCount() - 1); }
    QVariant minimumStepSize() const override { return 1; }

private:
    PropertySlider *slider() const { return static_cast<PropertySlider *>(widget()); }
    const ReceiverProperty &setting() const { return slider()->setting(); }
    int numberAt(int position) const { return setting().shownNumber(setting().valueAt(position)); }
};

QAccessibleInterface *sliderAccessible(const QString &className, QObject *object)
{
    // The static cast below relies on this name match. A null result lets Qt go on to its other
    // factories.
    if (className == QLatin1String(PropertySlider::staticMetaObject.className()))
        return new SliderAccessible(static_cast<PropertySlider *>(object));
    return nullptr;
}

} // namespace

PropertySlider::PropertySlider(int property, QWidget *parent)
    : QScrollBar(Qt::Horizontal, parent), m_property(property)
{
    installAccessibility();
}

void PropertySlider::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(sliderAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

const ReceiverProperty &PropertySlider::setting() const
{
    return ReceiverProperties::at(m_property);
}

int16_t PropertySlider::propertyValue() const
{
    return setting().valueAt(value());
}

void PropertySlider::stepTo(int value)
{
    // std::clamp needs its lower bound first, but min may be the larger: a row from 4 to 0 gives
    // low 0 and high 4, so a request for 9 becomes 4. Clamping comes before the narrowing to
    // int16_t, which could otherwise wrap a large request into the range.
    const ReceiverProperty &row = setting();
    const int low = std::min(row.min, row.max);
    const int high = std::max(row.min, row.max);
    // The path of a key: the thumb moves, the action is announced, then the value commits.
    setSliderPosition(row.positionOf(int16_t(std::clamp(value, low, high))));
    triggerAction(SliderMove);
}

// The style's own focus frame is too faint on some palettes (2:1 against the window on a
// light one): a two-pixel frame inside the slider, in the palette's highlight where that
// stands out from the window by 3:1, else moved in lightness until it does.
void PropertySlider::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    const QColor window = palette().color(QPalette::Window);
    const QColor mark =
        Contrast::against(palette().color(QPalette::Highlight), window, Contrast::ForMark);
    QPainter painter(this);
    painter.setPen(QPen(mark, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
