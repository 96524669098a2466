#pragma once
// The reports window: writes one of three short reports into a text file in
// the program's folder and opens it with the application associated with its
// extension.
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reports {

class ReportsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportsDialog(QWidget* owner = nullptr);

    QFrame* Shape1;
    QLabel* Picture1;
    QLabel* Label1;
    QPushButton* Command1;  // "Close"
    QFrame* Line1;
    QLabel* Label2;     // "Style:"
    QCheckBox* Check1;  // "Text"
    QCheckBox* Check2;  // "Word"
    QLabel* Label3;     // "Name:"
    QLineEdit* Text1;
    QFrame* Line2;
    QRadioButton* Option1;  // "Program Errors"
    QRadioButton* Option2;  // "Power Loss Report"
    QRadioButton* Option3;  // "Lock Stats"
    QFrame* Line3;
    QPushButton* Command2;  // "Generate Report"

    // The power-loss flag as the report reads it: "True"/"False" in any
    // letter case, or a number (zero is false); anything else is true.
    static bool TruthValue(const QString& text);
    // The four lines of a report of the selected kind (no kind: none).
    QStringList ReportLines() const;

public slots:
    void Check1_Click();
    void Check2_Click();
    void Command1_Click();
    void Command2_Click();
};

}  // namespace reports
