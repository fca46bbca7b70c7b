#include "onboarding/OnboardingIntroductionView.h"

#include "onboarding/ScaledImageView.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "signals/WebAddress.h"
#include "ui/BundleImage.h"
#include "ui/SystemColors.h"
#include "ui/TextStyles.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QGraphicsDropShadowEffect* shadow(qreal blurRadius, QObject* parent)
{
    auto* effect = new QGraphicsDropShadowEffect(parent);
    effect->setColor(QColor(0, 0, 0, 64));
    effect->setBlurRadius(blurRadius * 2);
    effect->setOffset(0, 15);
    return effect;
}

QLabel* grayText(const QString& text, TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(TextStyles::font(style));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(SystemColors::color(SystemColor::gray).name()));
    return label;
}

} // namespace

QString OnboardingIntroductionView::privacyPolicyKey()
{
    return QStringLiteral("TAVPrivacyPolicyURL");
}

QString OnboardingIntroductionView::termsOfUseKey()
{
    return QStringLiteral("TAVTermsOfUseURL");
}

OnboardingIntroductionView::OnboardingIntroductionView(OnboardingStepBinding step, QWidget* parent)
    : OnboardingPage(0, parent)
    , m_step(std::move(step))
    , m_icon(new QLabel(this))
    , m_illustration(new ScaledImageView(QStringLiteral("onboarding-introduction"), this))
{
    m_icon->setObjectName(QStringLiteral("appIcon"));
    m_icon->setFixedSize(80, 80);
    m_icon->setPixmap(QPixmap::fromImage(
        BundleImage::image(QStringLiteral("TavolinAIIcon1024"), QSize(80, 80), devicePixelRatioF())));
    m_icon->setGraphicsEffect(shadow(5, m_icon));
    addWidget(m_icon);

    auto* welcome = new QLabel(tr("Welcome to TavolinAI!"), this);
    welcome->setFont(TextStyles::font(TextStyle::title));
    addWidget(welcome);
    addWidget(grayText(tr("Your AI co-pilot for any app"), TextStyle::title3, this));
    addSpacer();

    m_illustration->setMaximumWidth(800);
    m_illustration->setGraphicsEffect(shadow(15, m_illustration));
    column()->addWidget(m_illustration, 12);
    addSpacer();

    m_start = addPrimaryButton(tr("Let's start!"));
    connect(m_start, &QPushButton::clicked, this, [this] { m_step.set(OnboardingStep::experimentalFeatures); });

    // The agreement line is shown as it stands, never translated.
    const QString gray = SystemColors::color(SystemColor::gray).name();
    const QString link = QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: underline;\">%3</a>");
    m_agreement =
        grayText(QStringLiteral("By continuing you agree to the ")
                     + link.arg(privacyPolicyKey(), gray, QStringLiteral("privacy policy")) + QStringLiteral(" and ")
                     + link.arg(termsOfUseKey(), gray, QStringLiteral("terms of use")),
                 TextStyle::subheadline,
                 this);
    m_agreement->setObjectName(QStringLiteral("agreement"));
    m_agreement->setTextFormat(Qt::RichText);
    m_agreement->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_agreement, &QLabel::linkActivated, this, &OnboardingIntroductionView::openLink);
    addWidget(m_agreement);
}

void OnboardingIntroductionView::openLink(const QString& key)
{
    // An address that does not form a web address opens nothing.
    const std::optional<QUrl> url = WebAddress::fromInfoDictionary(key);
    Workspace* workspace = Platform::services().workspace.get();
    if (url && workspace)
        workspace->openURL(*url);
}
