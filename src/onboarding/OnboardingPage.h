#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The frame every onboarding page is built in: exactly 800 by 620, a centred column with 12 between its
// children, padded by 32 at top and bottom and by the page's side inset. The add* operations append the
// shared elements, top to bottom. Return presses the button that has the keyboard focus, otherwise the
// page's primary button, as in a dialog.
class OnboardingPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize size{800, 620};

    OnboardingPage(int sideInset, QWidget* parent);

    // A system symbol stretched to 48 by 48, in blue.
    QLabel* addSymbol(const QString& name);
    // A bundle image drawn as a template in blue, 48 high, its width following its proportions.
    QLabel* addProviderLogo(const QString& asset);
    // 26, medium weight.
    QLabel* addTitle(const QString& text);
    // Title 3, gray, centred lines.
    QLabel* addDescription(const QString& text);
    void addSpacer();
    // 260 by 40, white on blue, corners of 8.
    QPushButton* addPrimaryButton(const QString& text);
    // "Skip, I will do it later" in blue, without background.
    QPushButton* addSkipLink();
    void addWidget(QWidget* widget, Qt::Alignment alignment = Qt::AlignHCenter);

    QVBoxLayout* column() const { return m_column; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* m_column;
    QPushButton* m_primary = nullptr;
};
