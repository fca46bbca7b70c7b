#include "autocomplete/views/NonActivatingFloatingPanel.h"

#include "autocomplete/views/OverlayContentView.h"
#include "autocomplete/views/OverlayPlacement.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/SystemColors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

NonActivatingFloatingPanel::NonActivatingFloatingPanel(const QString& identifier, const QRect& contentRect)
    // Clicks pass through only when the window manager leaves the window alone: a frame would catch them.
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint)
{
    setObjectName(accessibilityIdentifier(identifier));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    const std::shared_ptr<Workspace> workspace = Platform::services().workspace;
    if (workspace && workspace->isCompositing()) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, SystemColors::color(SystemColor::windowBackground));
        setPalette(palette);
        setAutoFillBackground(true);
    }
    setGeometry(contentRect);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

NonActivatingFloatingPanel::~NonActivatingFloatingPanel() = default;

QString NonActivatingFloatingPanel::accessibilityIdentifier(const QString& identifier)
{
    return QStringLiteral("TavolinAI.%1.panelwindow.axidentifier").arg(identifier);
}

void NonActivatingFloatingPanel::setContentView(OverlayContentView* view)
{
    if (m_contentView) {
        layout()->removeWidget(m_contentView);
        m_contentView->deleteLater();
    }
    m_contentView = view;
    if (view) {
        layout()->addWidget(view);
        connect(view, &OverlayContentView::drawnRegionChanged, this, &NonActivatingFloatingPanel::contentChanged);
    }
    contentChanged();
}

void NonActivatingFloatingPanel::contentChanged()
{
    fitToContent();
    updateShownRegion();
}

void NonActivatingFloatingPanel::placeAt(const QPoint& caret, std::optional<int> lineHeight)
{
    m_caret = caret;
    m_lineHeight = lineHeight;
    contentChanged();
}

void NonActivatingFloatingPanel::fitToContent()
{
    if (!m_contentView)
        return;
    const QSize least = m_contentView->minimumSize().expandedTo(m_contentView->minimumSizeHint());
    const OverlayPlacement::SizeWithin sizeWithin = [view = m_contentView, least](int width) {
        return view->sizeWithin(width).expandedTo(least);
    };
    QRect placed(pos(), sizeWithin(QWIDGETSIZE_MAX));
    if (m_caret) {
        const QScreen* screen = QGuiApplication::screenAt(*m_caret);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const int lineHeight = m_lineHeight.value_or(m_contentView->fontMetrics().height());
        if (screen)
            placed =
                OverlayPlacement::at(*m_caret, lineHeight, sizeWithin, least.height(), screen->availableGeometry());
    }
    if (geometry() == placed)
        return;
    setGeometry(placed);
    // Laid out now, not at the next event: the region shown follows the view's new size.
    m_contentView->setGeometry(QRect(QPoint(), placed.size()));
}

bool NonActivatingFloatingPanel::isTranslucent() const
{
    return testAttribute(Qt::WA_TranslucentBackground);
}

void NonActivatingFloatingPanel::updateShownRegion()
{
    m_shownRegion = m_contentView ? m_contentView->drawnRegion().translated(m_contentView->pos()) : QRegion();
    if (isTranslucent())
        return;
    // An empty mask means "no mask" to Qt: a pixel outside the window stands in for nothing drawn.
    setMask(m_shownRegion.isEmpty() ? QRegion(-1, -1, 1, 1) : m_shownRegion);
}

void NonActivatingFloatingPanel::orderFront()
{
    if (!isVisible())
        show();
    raise();
}

void NonActivatingFloatingPanel::orderOut()
{
    hide();
}
