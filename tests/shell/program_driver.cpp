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
//   watch:<report file>     answers every box with Escape (OK, or No to a question) and leaves
//                           the window be, minimized once it has painted so that a raise shows.
//                           The report (JSON, replaced whole at every change and as the program
//                           ends) holds the boxes shown, whether the window showed and came back
//                           from minimized, and the log pane's text.
//   load:<report file>|<settings file>|<serial text file>|<workbook>
//                           loads the three files through "설정 불러오기", "TXT 시리얼 불러오기"
//                           and "엑셀 불러오기" and their dialogs, types "김기사" and "비밀 번호"
//                           into the account fields and presses "계정 저장", answering every box
//                           with Escape, then empties them and presses "계정 불러오기"; writes the
//                           boxes, the rows after each load, the account fields, the window's size,
//                           the log pane's text and the table to the report file (JSON), and closes
//                           the window once a file of the report's name with ".shot" added is
//                           there.
//   map:<map file>          does nothing to the program: keeps in the map file (JSON, replaced
//                           whole at every change) where each thing a user clicks is on the
//                           screen, in the display's pixels, and whether it takes clicks, so that
//                           a script on a real X display clicks and types there as a user does,
//                           whatever the layout:
//                           "button:<text>" for every shown button (a box's and a dialog's too),
//                           every shown widget by its object name, "cell:<row>:<column>" for
//                           the job table's cells in view, and under "focus" the name of what has
//                           the keyboard (its object name, "button:<text>", or its accessible
//                           name) with the table's current cell.

#include <cstdio>
#include <utility>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSaveFile>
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
        if (mode_ == QLatin1String("load")) {
            files_to_load_ = file_.split(QLatin1Char('|'));
            file_ = files_to_load_.takeFirst();
        }
        // Qt's own dialogs, which these hands can fill in, also where the platform has its own.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start(50);
        if (mode_ == QLatin1String("watch")) {
            // Every paint passes here before the program's own watch on its window sees it.
            qApp->installEventFilter(this);
            connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { write_watch_report(); });
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !watched_window_) {
            if (auto* window = qobject_cast<QMainWindow*>(watched)) {
                watched_window_ = window;
                // Later than the work the program queues at its first paint: the question about
                // an unfinished run, when there is one, has come by then.
                QTimer::singleShot(100, this, [this] { minimize_once_shown(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void step() {
        if (mode_ == QLatin1String("watch")) {
            watch();
            return;
        }
        if (mode_ == QLatin1String("map")) {
            write_map();
            return;
        }
        auto* window = shown<QMainWindow>();
        if (!window) return;
        if (mode_ == QLatin1String("start"))
            start(window);
        else if (mode_ == QLatin1String("restore"))
            restore(window);
        else if (mode_ == QLatin1String("continue"))
            continue_run(window);
        else if (mode_ == QLatin1String("load"))
            load(window);
    }

    void load(QMainWindow* window) {
        if (auto* box = shown<QMessageBox>(); box && box != told_) {
            told_ = box;
            boxes_.append(QJsonObject{{"title", box->windowTitle()}, {"text", box->text()}});
            QCoreApplication::postEvent(
                box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            return;
        }
        if (answer_file_dialog(files_to_load_.value(step_ - 1))) return;
        if (QApplication::activeModalWidget()) return;
        static const char* const loads[] = {"설정 불러오기", "TXT 시리얼 불러오기",
                                            "엑셀 불러오기"};
        auto* id = window->findChild<QLineEdit*>(QStringLiteral("login_id"));
        auto* password = window->findChild<QLineEdit*>(QStringLiteral("login_password"));
        if (step_ > 0 && step_ <= 3) rows_after_each_load_.append(rows_of(table(window)).size());
        if (step_ < 3) {
            click_later(button_named(window, QString::fromUtf8(loads[step_])));
        } else if (step_ == 3) {
            id->setText(QStringLiteral("김기사"));
            password->setText(QStringLiteral("비밀 번호"));
            click_later(button_named(window, QStringLiteral("계정 저장")));
        } else if (step_ == 4) {
            // Emptied, then filled again from the account file and the credential store.
            id->clear();
            password->clear();
            click_later(button_named(window, QStringLiteral("계정 불러오기")));
        } else if (step_ == 5) {
            write_report(window, {{"boxes", boxes_},
                                  {"rows_after_each_load", rows_after_each_load_},
                                  {"account_loaded", QJsonArray{id->text(), password->text()}},
                                  {"window_size", QJsonArray{window->width(), window->height()}},
                                  {"log", log_text(window)}});
        } else if (QFile::exists(file_ + QStringLiteral(".shot"))) {
            // The screenshot is taken: the window may go.
            timer_.stop();
            QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
        }
        if (step_ <= 5) ++step_;
    }

    // Fills in a file dialog that shows with the whole path, as a user would type it; false when
    // none shows.
    bool answer_file_dialog(const QString& path) {
        auto* dialog = shown<QFileDialog>();
        if (!dialog) return false;
        // A dialog still open a while after its answer did not take it (its view of the
        // folder may not have been ready): it is answered again.
        if (dialog == answered_ && ++ticks_since_answer_ < kTicksBeforeAnsweringAgain) return true;
        answered_ = dialog;
        ticks_since_answer_ = 0;
        // Selecting the file alone was at times undone by the dialog while it still read the
        // folder.
        dialog->selectFile(path);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    }

    void start(QMainWindow* window) {
        // Nothing here answers a box: one that shows is told once, for the test's failure.
        if (auto* box = shown<QMessageBox>(); box && box != told_) {
            told_ = box;
            std::fprintf(stderr, "program driver: a box showed: %s / %s\n",
                         qPrintable(box->windowTitle()), qPrintable(box->text()));
        }
        if (answer_file_dialog(file_)) return;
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

    void write_report(QMainWindow* window, QJsonObject report_data) {
        report_data.insert(QStringLiteral("rows"), rows_of(table(window)));
        QSaveFile report(file_);
        if (report.open(QIODevice::WriteOnly)) {
            report.write(QJsonDocument(report_data).toJson());
            report.commit();
        }
    }

    void report_and_close(QMainWindow* window, QJsonObject report_data) {
        write_report(window, std::move(report_data));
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

    void watch() {
        if (auto* box = shown<QMessageBox>(); box && box != told_) {
            told_ = box;
            boxes_.append(QJsonObject{{"title", box->windowTitle()}, {"text", box->text()}});
            write_watch_report();
            // Escape, as a user would: the box takes its own escape button (OK, or No).
            QCoreApplication::postEvent(
                box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            return;
        }
        if (!shown_ || !watched_window_) return;
        bool changed = log_text(watched_window_) != reported_log_;
        if (minimized_ && !raised_ && !watched_window_->isMinimized()) {
            raised_ = true;
            changed = true;
        }
        if (changed) write_watch_report();
    }

    static QString log_text(const QMainWindow* window) {
        const auto* log =
            window ? window->findChild<QPlainTextEdit*>(QStringLiteral("log_text")) : nullptr;
        return log ? log->toPlainText() : QString();
    }

    void minimize_once_shown() {
        if (!watched_window_) return;
        shown_ = true;
        watched_window_->setWindowState(watched_window_->windowState() | Qt::WindowMinimized);
        minimized_ = watched_window_->isMinimized();
        write_watch_report();
    }

    void write_watch_report() {
        reported_log_ = log_text(watched_window_);
        const QJsonObject report{{"boxes", boxes_},
                                 {"shown", shown_},
                                 {"minimized", minimized_},
                                 {"raised", raised_},
                                 {"log", reported_log_}};
        // Whole or not at all: the test reads it while the program runs.
        QSaveFile file(file_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(report).toJson());
            file.commit();
        }
    }

    void write_map() {
        QJsonObject places;
        const auto place = [&places](const QString& name, const QWidget* widget, QRect area) {
            // The display's pixels: logical ones times the scaling the desktop asks for.
            const qreal ratio = widget->devicePixelRatioF();
            const QPoint at = widget->mapToGlobal(area.topLeft()) * ratio;
            places.insert(name, QJsonArray{at.x(), at.y(), qRound(area.width() * ratio),
                                           qRound(area.height() * ratio), widget->isEnabled()});
        };
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (QWidget* widget : top->findChildren<QWidget*>()) {
                if (!widget->isVisible()) continue;
                if (auto* button = qobject_cast<QAbstractButton*>(widget);
                    button && !button->text().isEmpty())
                    place(QStringLiteral("button:") + button->text(), button, button->rect());
                if (!widget->objectName().isEmpty() &&
                    !widget->objectName().startsWith(QLatin1String("qt_")))
                    place(widget->objectName(), widget, widget->rect());
            }
            if (auto* jobs = table(qobject_cast<QMainWindow*>(top))) {
                const QAbstractItemModel* model = jobs->model();
                for (int row = 0; row < model->rowCount(); ++row)
                    for (int column = 0; column < model->columnCount(); ++column) {
                        const QRect cell = jobs->visualRect(model->index(row, column));
                        if (jobs->viewport()->rect().contains(cell))
                            place(QStringLiteral("cell:%1:%2").arg(row).arg(column),
                                  jobs->viewport(), cell);
                    }
            }
        }
        if (QWidget* keyboard = QApplication::focusWidget())
            places.insert(QStringLiteral("focus"), focus_name(keyboard));
        const QByteArray text = QJsonDocument(places).toJson(QJsonDocument::Compact);
        if (text == written_map_) return;
        QSaveFile file(file_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text);
            if (file.commit()) written_map_ = text;
        }
    }

    static QString focus_name(QWidget* keyboard) {
        if (auto* jobs = qobject_cast<QTableView*>(keyboard))
            return QStringLiteral("%1 %2:%3")
                .arg(jobs->objectName())
                .arg(jobs->currentIndex().row())
                .arg(jobs->currentIndex().column());
        if (!keyboard->objectName().isEmpty()) return keyboard->objectName();
        if (auto* button = qobject_cast<QAbstractButton*>(keyboard))
            return QStringLiteral("button:") + button->text();
        if (!keyboard->accessibleName().isEmpty()) return keyboard->accessibleName();
        return QString::fromLatin1(keyboard->metaObject()->className());
    }

    static QTableView* table(QMainWindow* window) {
        if (!window) return nullptr;
        return window->findChild<QTableView*>(QStringLiteral("job_table"));
    }

    QString mode_;
    QString file_;
    QString question_;
    QString continue_question_;
    QJsonArray restored_rows_;
    QStringList files_to_load_;
    QJsonArray rows_after_each_load_;
    QPointer<QFileDialog> answered_;
    QPointer<QMessageBox> told_;
    QPointer<QMainWindow> watched_window_;
    QJsonArray boxes_;
    QString reported_log_;
    QByteArray written_map_;
    bool shown_ = false;
    bool minimized_ = false;
    bool raised_ = false;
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
