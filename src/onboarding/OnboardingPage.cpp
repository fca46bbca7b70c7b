#include "onboarding/OnboardingPage.h"

#include "ui/BundleImage.h"
#include "ui/SymbolImage.h"
#include "ui/SystemColors.h"
#include "ui/TextStyles.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString colorName(SystemColor color)
{
    return SystemColors::color(color).name(QColor::HexArgb);
}

} // namespace

OnboardingPage::OnboardingPage(int sideInset, QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setFixedSize(size);
    m_column->setSpacing(12);
    m_column->setContentsMargins(sideInset, 32, sideInset, 32);
}

QLabel* OnboardingPage::addSymbol(const QString& name)
{
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("pageSymbol"));
    label->setFixedSize(48, 48);
    label->setPixmap(SymbolImage::pixmap(name, 48, SystemColors::color(SystemColor::blue), devicePixelRatioF()));
    addWidget(label);
    return label;
}

QLabel* OnboardingPage::addProviderLogo(const QString& asset)
{
    const QSize natural = BundleImage::naturalSize(asset);
    const int width = natural.isEmpty() ? 48 : qRound(48.0 * natural.width() / natural.height());
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("providerLogo"));
    label->setFixedSize(width, 48);
    label->setPixmap(QPixmap::fromImage(BundleImage::templateImage(
        asset, QSize(width, 48), SystemColors::color(SystemColor::blue), devicePixelRatioF())));
    addWidget(label);
    return label;
}

QLabel* OnboardingPage::addTitle(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("pageTitle"));
    label->setFont(TextStyles::systemFont(26, QFont::Medium));
    label->setAlignment(Qt::AlignCenter);
    addWidget(label);
    return label;
}

QLabel* OnboardingPage::addDescription(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("pageDescription"));
    label->setFont(TextStyles::font(TextStyle::title3));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(SystemColor::gray)));
    addWidget(label);
    return label;
}

void OnboardingPage::addSpacer()
{
    m_column->addStretch(1);
}

QPushButton* OnboardingPage::addPrimaryButton(const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("primaryButton"));
    button->setFixedSize(260, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(colorName(SystemColor::blue),
                                   colorName(SystemColor::white),
                                   SystemColors::color(SystemColor::blue).darker(120).name()));
    addWidget(button);
    m_primary = button;
    return button;
}

QPushButton* OnboardingPage::addSkipLink()
{
    auto* button = new QPushButton(tr("Skip, I will do it later"), this);
    button->setObjectName(QStringLiteral("skipLink"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0; }")
            .arg(colorName(SystemColor::blue)));
    addWidget(button);
    return button;
}

void OnboardingPage::addWidget(QWidget* widget, Qt::Alignment alignment)
{
    m_column->addWidget(widget, 0, alignment);
}

void OnboardingPage::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Buttons outside a dialog leave Return to their parent.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* button = focused && isAncestorOf(focused) ? focused : m_primary;
    if (button && button->isEnabled() && button->isVisible())
        button->click();
    else
        QWidget::keyPressEvent(event);
}
