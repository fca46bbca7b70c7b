#include "ui/PlainButton.h"

#include "ui/ButtonHoverEffect.h"

#include <QHBoxLayout>

PlainButton::PlainButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_hover(new ButtonHoverEffect(std::nullopt, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QHBoxLayout* PlainButton::labelStack() const
{
    return m_hover->stack();
}

QSize PlainButton::sizeHint() const
{
    return layout()->sizeHint();
}

void PlainButton::paintEvent(QPaintEvent*)
{
    // The label children draw everything.
}
