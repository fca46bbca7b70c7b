#include "prompt/views/FooterView.h"

#include "prompt/views/ProviderLogo.h"
#include "ui/ImageContainerView.h"
#include "ui/PlainButton.h"
#include "ui/RoundedRectangleBorderEffect.h"
#include "ui/SystemColors.h"
#include "ui/TextColor.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 20;
constexpr int kLogoSize = 18;

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

QPixmap circleIcon(const QImage& image, qreal devicePixelRatio)
{
    QPixmap result(QSize(kIconSize, kIconSize) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, kIconSize, kIconSize));
    painter.setClipPath(circle);
    painter.drawImage(QRectF(0, 0, kIconSize, kIconSize), image);
    return result;
}

} // namespace

FooterView::FooterView(Default<AIProvider> activeAIProvider,
                       std::function<QString()> activeLLMModel,
                       std::function<void()> onLoadFromClipboard,
                       std::function<void()> onStartBlank,
                       QWidget* parent)
    : QWidget(parent)
    , m_activeAIProvider(activeAIProvider)
    , m_activeLLMModel(std::move(activeLLMModel))
    , m_row(new QWidget(this))
    , m_icon(new QLabel(m_row))
    , m_name(makeLabel(QString(), TextStyles::systemFont(12, QFont::Medium), QColor(), m_row))
    , m_startWith(new PlainButton(m_row))
    , m_preview(nullptr)
    , m_startBlank(new PlainButton(m_row))
    , m_badge(new RoundedRectangleBorderEffect(std::nullopt, 6.0, SystemColors::color(SystemColor::separator), m_row))
    , m_logo(new QLabel(m_badge))
    , m_model(makeLabel(QString(), TextStyles::systemFont(12), QColor(), m_badge))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addSpacing(kSpacerHeight);
    outer->addWidget(m_row);
    outer->addSpacing(kSpacerHeight);

    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    row->setSpacing(6);
    m_icon->setFixedSize(kIconSize, kIconSize);
    row->addWidget(m_icon);
    row->addWidget(m_name);
    row->addStretch(1);

    auto* inner = new QHBoxLayout;
    inner->setSpacing(6);
    inner->addStretch(1);

    const QColor gray = SystemColors::color(SystemColor::gray);
    m_startWith->labelStack()->addWidget(
        makeLabel(QStringLiteral("Start with:"), TextStyles::systemFont(12, QFont::Bold), gray, m_startWith));
    m_preview = makeLabel(QString(), TextStyles::systemFont(12, QFont::Medium), gray, m_startWith);
    m_startWith->labelStack()->addWidget(m_preview);
    const qreal title3 = TextStyles::pixelSize(TextStyle::title3);
    auto* arrow = new ImageContainerView(QStringLiteral("arrow.turn.up.left"), title3, title3, gray, m_startWith);
    arrow->setYAxisRotation(30);
    m_startWith->labelStack()->addWidget(arrow);
    connect(m_startWith, &QAbstractButton::clicked, this, [this, onLoadFromClipboard] {
        // A new task: the click returns at once.
        QTimer::singleShot(0, this, onLoadFromClipboard);
    });
    inner->addWidget(m_startWith);

    auto* blank = makeLabel(QStringLiteral("Start blank"), font(), gray, m_startBlank);
    blank->setContentsMargins(0, 0, 3, 0);
    m_startBlank->labelStack()->addWidget(blank);
    m_startBlank->labelStack()->addWidget(
        new ImageContainerView(QStringLiteral("doc"), title3, title3, gray, m_startBlank));
    connect(m_startBlank, &QAbstractButton::clicked, this, [this, onStartBlank] {
        QTimer::singleShot(0, this, onStartBlank);
    });
    inner->addWidget(m_startBlank);
    inner->addSpacing(5);

    m_logo->setFixedSize(kLogoSize, kLogoSize);
    m_badge->stack()->addWidget(m_logo);
    m_badge->stack()->addWidget(m_model);
    inner->addWidget(m_badge);
    row->addLayout(inner);

    m_startWith->hide();
    m_startBlank->hide();
}

FooterView::StartButton FooterView::startButtonFor(const QString& clipbordText, const QString& promptContext)
{
    const bool clipboard = !isBlank(clipbordText);
    const bool context = !isBlank(promptContext);
    if (clipboard && !context)
        return StartButton::startWithClipboard;
    if (clipboard || context)
        return StartButton::startBlank;
    return StartButton::none;
}

QString FooterView::clipboardPreview(const QString& clipbordText)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, clipbordText);
    qsizetype end = 0;
    for (int count = 0; count < 20; ++count) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return clipbordText.left(end) + QStringLiteral(" ...");
}

void FooterView::rebuild(const Inputs& inputs)
{
    if (isBlank(inputs.frontmostApplication)) {
        hide();
        return;
    }
    show();

    const qreal ratio = devicePixelRatioF();
    const QImage& icon = inputs.frontmostApplicationIcon;
    m_icon->setVisible(!icon.isNull());
    if (!icon.isNull() && (icon.cacheKey() != m_shownIconKey || ratio != m_shownIconRatio)) {
        m_icon->setPixmap(circleIcon(icon, ratio));
        m_shownIconKey = icon.cacheKey();
        m_shownIconRatio = ratio;
    }
    m_name->setText(inputs.frontmostApplication);

    const StartButton button = startButtonFor(inputs.clipbordText, inputs.promptContext);
    m_startWith->setVisible(button == StartButton::startWithClipboard);
    m_startBlank->setVisible(button == StartButton::startBlank);
    if (button == StartButton::startWithClipboard)
        m_preview->setText(clipboardPreview(inputs.clipbordText));
    const bool loading = inputs.sendViewState && inputs.sendViewState->kind() == ViewState::Kind::loading;
    m_startWith->setEnabled(!loading);
    m_startBlank->setEnabled(!loading);

    const AIProvider provider = m_activeAIProvider.wrappedValue();
    if (provider != m_shownLogoProvider || ratio != m_shownLogoRatio) {
        m_logo->setPixmap(ProviderLogo::pixmap(provider, kLogoSize, ratio));
        m_shownLogoProvider = provider;
        m_shownLogoRatio = ratio;
    }
    m_model->setText(m_activeLLMModel ? m_activeLLMModel() : QString());
}
