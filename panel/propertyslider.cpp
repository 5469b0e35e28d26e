/*
 * Turns a horizontal scroll bar into the control for one receiver property. The base class keeps
 * only a thumb position; the property's row translates between position and value, through
 * valueAt() for reading and positionOf() for stepTo(). Screen readers go through an adapter made
 * by the accessibility factory, which holds no value of its own: it reads the slider on each call
 * and sends changes back through stepTo().
 */
#include "propertyslider.h"

#include "receiverproperties.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// The accessible side of a slider: a slider whose value, minimum and maximum are the
// property's, the minimum at the left end (so the AM filter's minimum, 4, is larger than its
// maximum, 0), and whose value text is what the value label shows.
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
        if (kind == QAccessible::Value)
            return setting().valueCaption(slider()->propertyValue()).trimmed();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return int(slider()->propertyValue()); }
    void setCurrentValue(const QVariant &value) override
    {
        // A value that is no number leaves the slider alone; a fraction goes to the nearest whole
        // value, so 2.6 asks for 3.
        bool ok = false;
        const double wanted = value.toDouble(&ok);
        if (ok)
            slider()->stepTo(qRound(wanted));
    }
    QVariant minimumValue() const override { return int(setting().min); }
    QVariant maximumValue() const override { return int(setting().max); }
    QVariant minimumStepSize() const override { return 1; }

private:
    PropertySlider *slider() const { return static_cast<PropertySlider *>(widget()); }
    const ReceiverProperty &setting() const { return slider()->setting(); }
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

void PropertySlider::paintEvent(QPaintEvent *event)
{
    // The bar is painted first, as it would otherwise cover the focus mark.
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}
