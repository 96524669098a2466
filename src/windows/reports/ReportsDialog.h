#pragma once
// The reports window: writes one of three short reports into a text file in
// the program's folder and opens it with the application associated with its
// extension.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reports {

class ReportsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportsDialog(QWidget* owner = nullptr);

    QPushButton* closeButton;
    QCheckBox* textStyle;  // ".txt"
    QCheckBox* wordStyle;  // ".doc"
    QLineEdit* nameEdit;
    QRadioButton* programErrorsKind;
    QRadioButton* powerLossKind;
    QRadioButton* lockStatsKind;
    QPushButton* generateButton;

    // The power-loss flag as the report reads it: "True"/"False" in any
    // letter case, or a number (zero is false); anything else is true.
    static bool TruthValue(const QString& text);
    // The four lines of a report of the selected kind (no kind: none).
    QStringList ReportLines() const;

public slots:
    // Text and Word exclude each other; both may be off (a ".doc" then).
    void textStyleClicked();
    void wordStyleClicked();
    void closeClicked();
    // Writes the report of the selected kind and opens it.
    void generateClicked();
};

}  // namespace reports
