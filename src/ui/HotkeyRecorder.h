#pragma once

#include "platform/HotkeyBinding.h"

#include <QWidget>
#include <functional>
#include <optional>

class QKeySequenceEdit;
class QToolButton;

// The recorder control of one global hotkey: shows its binding, records a new one (the first key
// combination typed while it has focus) and clears it with its button. Every change goes to the
// owner's write callback at once, so it takes effect immediately; the owner calls refresh() when the
// binding changes elsewhere. A combination the hotkey cannot use (a key
// outside the key table, or no Ctrl, Alt or Super with a key other than F1-F20: it would swallow
// ordinary typing everywhere) is refused and the previous binding stays.
class HotkeyRecorder : public QWidget
{
    Q_OBJECT
public:
    using ReadBinding = std::function<std::optional<HotkeyBinding>()>;
    // Nothing clears the binding.
    using WriteBinding = std::function<void(const std::optional<HotkeyBinding>&)>;

    HotkeyRecorder(ReadBinding read, WriteBinding write, QWidget* parent = nullptr);
    ~HotkeyRecorder() override;

    QKeySequenceEdit* editor() const { return m_editor; }
    QToolButton* clearButton() const { return m_clear; }

public Q_SLOTS:
    // Shows the binding as it is read now.
    void refresh();

Q_SIGNALS:
    // After a recorded binding was stored, or the binding cleared.
    void bindingChanged();
    // A recorded combination was refused.
    void recordingRefused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeRecording();
    void record(const QKeySequence& sequence);
    void clear();

    const ReadBinding m_read;
    const WriteBinding m_write;
    QKeySequenceEdit* m_editor;
    QToolButton* m_clear;
};
