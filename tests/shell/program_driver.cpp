// The test's hands inside the real program: Qt loads this as a generic plugin when a test's
// environment names it (QT_QPA_GENERIC_PLUGINS=tavnoprogramdriver, QT_PLUGIN_PATH), and it
// plays the user from the event loop, as clicks on the program's own buttons and boxes. The
// program knows nothing of it. TAVNO_PROGRAM_DRIVE says what to do:
//   start:<settings file>   loads the settings file through its dialog, then presses "스타트";
//                           a box that shows is written to stderr, never answered;
//   restore:<report file>   answers yes to the question at start, writes the question and the
//                           table as JSON to the report file, then closes the window;
//   continue:<report file>|<list address>
//                           answers yes to the question at start, types the list address into
//                           "목록 URL" (a restored run brings its rows, not the settings), presses
//                           "이어서 실행" and yes to its question, and once that run has ended
//                           writes both questions, the table as restored and the table at the end
//                           to the report file, then closes the window.

#include <cstdio>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

template <typename Widget>
Widget* shown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Widget*>(widget); found && found->isVisible()) return found;
    return nullptr;
}

// Clicked from the event loop, so a modal dialog the click opens does not stop this driver.
void click_later(QAbstractButton* button) {
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

QAbstractButton* button_named(QWidget* window, const QString& text) {
    for (auto* button : window->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

class Driver : public QObject {
  public:
    explicit Driver(const QString& drive) {
        const qsizetype colon = drive.indexOf(QLatin1Char(':'));
        mode_ = drive.left(colon);
        file_ = drive.mid(colon + 1);
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start(50);
    }

  private:
    void step() {
        auto* window = shown<QMainWindow>();
        if (!window) return;
        if (mode_ == QLatin1String("start"))
            start(window);
        else if (mode_ == QLatin1String("restore"))
            restore(window);
        else if (mode_ == QLatin1String("continue"))
            continue_run(window);
    }

    void start(QMainWindow* window) {
        // Nothing here answers a box: one that shows is told once, for the test's failure.
        if (auto* box = shown<QMessageBox>(); box && box != told_) {
            told_ = box;
            std::fprintf(stderr, "program driver: a box showed: %s / %s\n",
                         qPrintable(box->windowTitle()), qPrintable(box->text()));
        }
        if (auto* dialog = shown<QFileDialog>()) {
            // A dialog still open a while after its answer did not take it (its view of the
            // folder may not have been ready): it is answered again.
            if (dialog == answered_ && ++ticks_since_answer_ < kTicksBeforeAnsweringAgain) return;
            answered_ = dialog;
            ticks_since_answer_ = 0;
            // As a user would: the whole path typed into the name field. Selecting the file
            // alone was at times undone by the dialog while it still read the folder.
            dialog->selectFile(file_);
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(file_);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return;
        }
        if (QApplication::activeModalWidget()) return;
        if (step_ == 0) {
            click_later(button_named(window, QStringLiteral("설정 불러오기")));
            step_ = 1;
        } else if (step_ == 1 && table(window)->model()->rowCount() > 0) {
            click_later(button_named(window, QStringLiteral("스타트")));
            step_ = 2;
        }
    }

    void restore(QMainWindow* window) {
        if (answer_question(question_)) return;
        if (question_.isEmpty() || QApplication::activeModalWidget()) return;
        if (table(window)->model()->rowCount() == 0) return;
        report_and_close(window, {{"question", question_}});
    }

    void continue_run(QMainWindow* window) {
        if (answer_question(step_ < 2 ? question_ : continue_question_)) {
            if (step_ == 2) step_ = 3;
            return;
        }
        if (QApplication::activeModalWidget()) return;
        QAbstractButton* stop = button_named(window, QStringLiteral("중지"));
        QAbstractButton* go_on = button_named(window, QStringLiteral("이어서 실행"));
        // The band offers it once the window has looked at the restored rows.
        if (step_ == 0 && !question_.isEmpty() && go_on->isEnabled()) {
            restored_rows_ = rows_of(table(window));
            const QStringList report_and_address = file_.split(QLatin1Char('|'));
            file_ = report_and_address.value(0);
            if (auto* address = window->findChild<QLineEdit*>(QStringLiteral("call_list_url")))
                address->setText(report_and_address.value(1));
            click_later(go_on);
            step_ = 2;
        } else if ((step_ == 2 || step_ == 3) && stop->isEnabled()) {
            step_ = 4;
        } else if (step_ == 4 && !stop->isEnabled()) {
            report_and_close(window, {{"question", question_},
                                      {"restored_rows", restored_rows_},
                                      {"continue_question", continue_question_}});
        }
    }

    // Answers yes to a box that shows, keeping its text; false when none shows.
    bool answer_question(QString& text) {
        auto* box = shown<QMessageBox>();
        if (!box) return false;
        text = box->text();
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) click_later(yes);
        return true;
    }

    void report_and_close(QMainWindow* window, QJsonObject report_data) {
        report_data.insert(QStringLiteral("rows"), rows_of(table(window)));
        QFile report(file_);
        if (report.open(QIODevice::WriteOnly)) report.write(QJsonDocument(report_data).toJson());
        timer_.stop();
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }

    static QJsonArray rows_of(const QTableView* view) {
        const QAbstractItemModel* model = view->model();
        QJsonArray rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QJsonArray cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells.append(model->index(row, column).data().toString());
            rows.append(cells);
        }
        return rows;
    }

    static QTableView* table(QMainWindow* window) {
        return window->findChild<QTableView*>(QStringLiteral("jobs_tree"));
    }

    QString mode_;
    QString file_;
    QString question_;
    QString continue_question_;
    QJsonArray restored_rows_;
    QPointer<QFileDialog> answered_;
    QPointer<QMessageBox> told_;
    int ticks_since_answer_ = 0;
    static constexpr int kTicksBeforeAnsweringAgain = 20;  // a second at 50 ms a tick
    int step_ = 0;
    QTimer timer_;
};

}  // namespace

class ProgramDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "program_driver.json")
  public:
    QObject* create(const QString&, const QString&) override {
        return new Driver(qEnvironmentVariable("TAVNO_PROGRAM_DRIVE"));
    }
};

#include "program_driver.moc"
