#include "HotkeyRecorder.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

namespace {

bool isUsable(const QKeyCombination& combination)
{
    const Qt::KeyboardModifiers strong = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (combination.keyboardModifiers() & strong)
        return true;
    return combination.key() >= Qt::Key_F1 && combination.key() <= Qt::Key_F20;
}

} // namespace

HotkeyRecorder::HotkeyRecorder(ReadBinding read, WriteBinding write, QWidget* parent)
    : QWidget(parent)
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_editor(new QKeySequenceEdit(this))
    , m_clear(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_clear);
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setAccessibleName(QStringLiteral("Clear shortcut"));
    m_clear->setAutoRaise(true);

    refresh();
    // The editor would go on collecting up to four combinations: take the first as soon as it is typed.
    m_editor->installEventFilter(this);
    // Its inner field would paste the highlighted text at a middle click, asking the text's owner on the GUI
    // thread: a recorder takes keys, nothing pasted.
    if (auto* field = m_editor->findChild<QLineEdit*>())
        field->installEventFilter(this);
    connect(m_clear, &QToolButton::clicked, this, &HotkeyRecorder::clear);
}

HotkeyRecorder::~HotkeyRecorder()
{
    m_editor->removeEventFilter(this);
    if (auto* field = m_editor->findChild<QLineEdit*>())
        field->removeEventFilter(this);
}

bool HotkeyRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_editor && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
        return true;
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool modifierOnly = key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
            || key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr
            || key == Qt::Key_unknown;
        // After the editor has taken the key.
        if (!modifierOnly)
            QMetaObject::invokeMethod(this, &HotkeyRecorder::takeRecording, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void HotkeyRecorder::takeRecording()
{
    record(m_editor->keySequence());
}

void HotkeyRecorder::refresh()
{
    const std::optional<HotkeyBinding> binding = m_read();
    m_editor->setKeySequence(binding ? binding->keySequence() : QKeySequence());
    m_clear->setEnabled(binding.has_value());
}

void HotkeyRecorder::record(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return;
    // One combination is a hotkey: stop recording at the first.
    const QKeyCombination combination = sequence[0];
    const std::optional<HotkeyBinding> binding = HotkeyBinding::fromKeySequence(QKeySequence(combination));
    m_editor->clearFocus();
    if (!binding || !isUsable(combination)) {
        refresh();
        Q_EMIT recordingRefused();
        return;
    }
    m_write(binding);
    refresh();
    Q_EMIT bindingChanged();
}

void HotkeyRecorder::clear()
{
    m_write(std::nullopt);
    refresh();
    Q_EMIT bindingChanged();
}
