// The window: its bands, each wired to the commands beside its panel, and the job table.
#include "shell/app.hpp"

#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include "shell/command_guard.hpp"
#include "shell/end_notice.hpp"
#include "shell/job_list_commands.hpp"
#include "shell/job_list_panel.hpp"
#include "shell/job_table_view.hpp"
#include "shell/log_panel.hpp"
#include "shell/row_details_panel.hpp"
#include "shell/run_commands.hpp"
#include "shell/run_panel.hpp"
#include "shell/settings_commands.hpp"
#include "shell/settings_panel.hpp"
#include "shell/success_words_commands.hpp"

namespace tavno {

namespace {

// The band's buttons, each to the command it names.
void connect_list_buttons(JobListPanel* band, JobListCommands* commands) {
    // The lambdas hold a bare pointer to an object that App owns through a unique_ptr. That object
    // must stay in place for as long as the band can emit signals; making a new one without
    // connecting again would leave these pointers dangling.
    connect_guarded(band, &JobListPanel::load_serials_clicked,
                    [commands] { commands->load_serials_from_txt_files(); });
    connect_guarded(band, &JobListPanel::load_excel_clicked,
                    [commands] { commands->load_jobs_from_excel_file(); });
    connect_guarded(band, &JobListPanel::choose_pdf_clicked,
                    [commands] { commands->select_default_pdf_file3(); });
    connect_guarded(band, &JobListPanel::add_row_clicked,
                    [commands] { commands->add_blank_row(); });
    connect_guarded(band, &JobListPanel::delete_row_clicked,
                    [commands] { commands->on_delete_job(); });
    connect_guarded(band, &JobListPanel::copy_row_clicked,
                    [commands] { commands->duplicate_selected_row(); });
    connect_guarded(band, &JobListPanel::save_sample_clicked,
                    [commands] { commands->save_excel_sample_template(); });
    connect_guarded(band, &JobListPanel::distribute_times_clicked,
                    [commands] { commands->apply_bulk_time_distribution(); });
    connect_guarded(band, &JobListPanel::apply_confirmer_clicked,
                    [commands] { commands->apply_batch_confirmer(false); });
    // The signal carries the visit type, so this one connection serves every type the band offers,
    // and a new type needs no change here.
    connect_guarded(band, &JobListPanel::visit_type_clicked, [commands](const QString& visit_type) {
        commands->apply_visit_type_bulk(visit_type.toStdString());
    });
    connect_guarded(band, &JobListPanel::confirmer_changed,
                    [commands] { commands->on_batch_confirmer_changed(); });
}

// The table's selection, its cell editor and its delete key.
void connect_table_edits(JobTableView* table, JobListCommands* commands) {
    // The table must already have its model, since the selection model comes with it; setting
    // another model later would leave this connection on the old one. The open parameter list
    // takes the signal's selected and deselected ranges, which are not used because the command
    // gets no arguments.
    connect_guarded(table->selectionModel(), &QItemSelectionModel::selectionChanged,
                    [commands](const auto&...) { commands->on_tree_select(); });
    connect_guarded(table, &JobTableView::left_pressed,
                    [commands](QPoint pos) { commands->on_tree_single_click_edit(pos); });
    connect_guarded(table, &JobTableView::edit_commit_requested,
                    [commands] { commands->commit_editor(); });
    connect_guarded(table, &JobTableView::edit_cancel_requested,
                    [commands] { commands->destroy_editor(); });
    connect_guarded(table, &JobTableView::delete_pressed,
                    [commands] { commands->delete_selected_rows(); });
}

}  // namespace

// The order of the build calls matters beyond the layout. The run band takes the settings and job
// list commands and their panels by dereferencing them, and the details pane connects to the job
// list's table and commands, so those have to exist first. A band moved up in this method would
// dereference a pointer that is not set yet.
void App::build_ui() {
    auto* outer = new QWidget;
    auto* layout = new QVBoxLayout(outer);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    root_->setCentralWidget(outer);

    // Top to bottom. The settings and the run keep their natural height; the job list and the
    // log share the rest through a splitter, so that on a short laptop screen the user decides
    // which gets more and every band stays on the screen.
    build_settings_band(outer);
    bands_splitter_ = new QSplitter(Qt::Vertical);
    bands_splitter_->setObjectName(QStringLiteral("bands_splitter"));
    // Without this the user could drag a band down to nothing. The inner log splitter keeps Qt's
    // default, so the log or the details can be closed by dragging.
    bands_splitter_->setChildrenCollapsible(false);
    bands_splitter_->setHandleWidth(10);
    layout->addWidget(bands_splitter_, 1);
    build_jobs_frame(bands_splitter_);
    // The run band and the row below it share one widget, so the outer splitter has just two
    // children and a single handle. Dragging it changes the height of the log row, while the run
    // band, which has no stretch in this layout, keeps its own.
    auto* lower = new QWidget;
    auto* lower_layout = new QVBoxLayout(lower);
    lower_layout->setContentsMargins(0, 0, 0, 0);
    lower_layout->setSpacing(10);
    bands_splitter_->addWidget(lower);
    build_run_frame(lower);
    log_splitter_ = new QSplitter(Qt::Horizontal);
    log_splitter_->setObjectName(QStringLiteral("log_splitter"));
    log_splitter_->setHandleWidth(10);
    lower_layout->addWidget(log_splitter_, 1);
    build_log_frame(log_splitter_);
    build_details_frame(log_splitter_);
    // The log's lines are the longer; the details get what a form of two columns needs.
    log_splitter_->setStretchFactor(0, 3);
    // The starting sizes below, 660 to 440, are in the same 3 to 2 proportion as these stretch
    // factors, so a change to one pair should be made to the other as well.
    log_splitter_->setStretchFactor(1, 2);
    log_splitter_->setSizes({660, 440});
    bands_splitter_->setStretchFactor(0, 1);
    bands_splitter_->setStretchFactor(1, 1);
}

// Both pointers are set by build_ui, so this may be called only after it. The order is fixed: the
// splitter between the bands comes first, the one beside the log second.
std::vector<QSplitter*> App::splitters() const { return {bands_splitter_, log_splitter_}; }

// credential_store_ and automation_ are dereferenced while the context is filled, so both must be
// set before the window is built. The callbacks for the job list and the run capture App and look
// up the command objects when called, because neither object has been made at this point.
void App::build_settings_band(QWidget* outer) {
    settings_panel_ = new SettingsPanel;
    outer->layout()->addWidget(settings_panel_);
    SettingsPanel* band = settings_panel_;
    // The job list band is built next; its commands are reached only once a command runs.
    settings_commands_ = std::make_unique<SettingsCommands>(SettingsCommands::Context{
        .panel = *band,
        .success_words = success_words_,
        .credential_store = *credential_store_,
        .feedback = feedback(),
        .jobs = jobs_,
        .default_pdf_file3 = default_pdf_file3_,
        .change_job_list =
            [this](const auto& build) { job_list_commands_->change_job_list(build); },
        .destroy_editor = [this] { job_list_commands_->destroy_editor(); },
        .automation = *automation_,
        .run_async = [this](std::function<void()> task) { run_async(std::move(task)); },
        .confirm_ending_run = [this] { return run_commands_->confirm_ending_run(); },
        .abort_run = [this] { run_commands_->abort_run(); },
    });
    SettingsCommands* commands = settings_commands_.get();
    connect_guarded(band, &SettingsPanel::login_clicked, [commands] { commands->on_login(); });
    // Start belongs to the run's commands, which are made later. It therefore captures App and
    // reads run_commands_ at the click, while its neighbours can keep a pointer to the settings
    // commands that already exist.
    connect_guarded(band, &SettingsPanel::start_clicked, [this] { run_commands_->on_start(); });
    connect_guarded(band, &SettingsPanel::save_account_clicked,
                    [commands] { commands->on_save_credentials(); });
    connect_guarded(band, &SettingsPanel::load_account_clicked,
                    [commands] { commands->on_load_credentials(false); });
    connect_guarded(band, &SettingsPanel::save_settings_clicked,
                    [commands] { commands->on_save_config(); });
    connect_guarded(band, &SettingsPanel::load_settings_clicked,
                    [commands] { commands->on_load_config(); });
    connect_guarded(band, &SettingsPanel::close_session_clicked,
                    [commands] { commands->on_close_session(); });
    connect_guarded(band, &SettingsPanel::save_session_clicked,
                    [commands] { commands->on_save_login_session(); });
}

void App::build_jobs_frame(QSplitter* bands) {
    job_list_panel_ = new JobListPanel(jobs_);
    bands->addWidget(job_list_panel_);
    JobListPanel* band = job_list_panel_;
    // The panel is made first because the context takes it by dereference. The rows_rebuilt
    // callback tests run_commands_ on each call and does not remember the answer, so rebuilds
    // start reaching the run's commands as soon as those are made.
    job_list_commands_ = std::make_unique<JobListCommands>(JobListCommands::Context{
        .jobs = jobs_,
        .panel = *band,
        .default_pdf_file3 = default_pdf_file3_,
        .feedback = feedback(),
        // The run's commands are made after the first rebuilds.
        .rows_rebuilt =
            [this] {
                if (run_commands_) run_commands_->list_changed();
            },
    });
    JobListCommands* commands = job_list_commands_.get();
    connect_list_buttons(band, commands);
    connect_table_edits(band->table(), commands);

    success_words_commands_ = std::make_unique<SuccessWordsCommands>(SuccessWordsCommands::Context{
        .jobs = jobs_,
        .taught = success_words_,
        .feedback = feedback(),
    });
    // Captures App instead of the new commands, since the menu needs the table, the list and the
    // success words together.
    connect_guarded(band->table(), &JobTableView::row_menu_requested,
                    [this](int row, QPoint global_pos) { offer_row_menu(row, global_pos); });
}

// The row must be a valid position in jobs_, because it is cast to an unsigned type without a
// test. A row with no press to teach from gets no menu at all; a greyed entry means instead that
// there is something to teach but the list is locked for now.
void App::offer_row_menu(int row, QPoint global_pos) {
    const auto position = static_cast<size_t>(row);
    const std::optional<AnsweredPress> press = success_words_commands_->press_to_teach(position);
    if (!press) return;
    JobTableView* table = job_list_panel_->table();
    auto* menu = new QMenu(table);
    // popup returns at once, so the menu has to outlive this method and cannot be a local object.
    // It deletes itself when closed, and the table as its parent deletes it otherwise.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* teach = menu->addAction(teach_words_label(*press));
    // As in the details pane: not while a run holds the list.
    teach->setEnabled(table->editing_enabled());
    // The row by its identity: the list may change before the choice.
    connect_guarded(teach, &QAction::triggered, [this, id = jobs_.id_at(position)](const auto&...) {
        // If row 3 was clicked and a row above it is then removed, the identity is found at
        // position 2 and the right row is taught. If the row itself is gone, nothing happens.
        if (const std::optional<size_t> now = jobs_.position_of(id))
            success_words_commands_->teach_row_words(*now);
    });
    menu->popup(global_pos);
}

void App::build_run_frame(QWidget* lower) {
    run_panel_ = new RunPanel;
    lower->layout()->addWidget(run_panel_);
    // Made before the run's commands because their context dereferences it.
    end_notice_ =
        std::make_unique<EndNotice>(*root_, [this](const std::string& line) { enqueue_log(line); });
    // This context joins what the earlier builders made, so it comes after the settings and job
    // list bands. The closing callback reads closing_ on each call, so a run in progress sees a
    // close that began after this object was built.
    run_commands_ = std::make_unique<RunCommands>(RunCommands::Context{
        .jobs = jobs_,
        .job_list = *job_list_commands_,
        .settings = *settings_commands_,
        .feedback = feedback(),
        .automation = *automation_,
        .run_async = [this](std::function<void()> task) { run_async(std::move(task)); },
        .results = job_result_queue_,
        .run_log = worker_log(),
        .settings_panel = *settings_panel_,
        .job_list_panel = *job_list_panel_,
        .run_panel = *run_panel_,
        .end_notice = *end_notice_,
        .closing = [this] { return closing_ != Closing::no; },
    });
    RunCommands* commands = run_commands_.get();
    connect_guarded(run_panel_, &RunPanel::pre_check_clicked,
                    [commands] { commands->on_pre_check(); });
    connect_guarded(run_panel_, &RunPanel::stop_clicked, [commands] { commands->on_stop(); });
    connect_guarded(run_panel_, &RunPanel::rerun_failed_clicked,
                    [commands] { commands->on_rerun_failed(); });
    connect_guarded(run_panel_, &RunPanel::continue_clicked,
                    [commands] { commands->on_continue(); });
    connect_guarded(run_panel_, &RunPanel::open_records_clicked,
                    [commands] { commands->on_open_run_folder(); });
    connect_guarded(run_panel_, &RunPanel::export_results_clicked,
                    [commands] { commands->on_export_results(); });
}

void App::build_log_frame(QSplitter* beside_details) {
    log_panel_ = new LogPanel;
    // Added before the details pane, which makes it child 0 of the splitter: the left side, with
    // the stretch factor of 3 set in build_ui.
    beside_details->addWidget(log_panel_);
}

void App::build_details_frame(QSplitter* beside_log) {
    details_panel_ = new RowDetailsPanel;
    beside_log->addWidget(details_panel_);
    JobListCommands* commands = job_list_commands_.get();
    connect_guarded(details_panel_, &RowDetailsPanel::member_edited,
                    [commands](const std::string& key, const QString& text) {
                        commands->set_selected_member(key, text.toStdString());
                    });
    connect_guarded(
        details_panel_, &RowDetailsPanel::choose_attachment_clicked,
        [commands](const std::string& key) { commands->choose_selected_attachment(key); });
    // The row is looked up at the click, not when the details were shown. With several rows
    // selected the first one is used, and with none the click does nothing.
    connect_guarded(details_panel_, &RowDetailsPanel::teach_clicked, [this] {
        if (const std::optional<int> row = job_list_panel_->table()->first_selected_row())
            success_words_commands_->teach_row_words(static_cast<size_t>(*row));
    });
    // Passes the list's editable state on to the details, so that the pane cannot change a row
    // while the table is locked.
    connect_guarded(job_list_panel_, &JobListPanel::list_editable_changed,
                    [this](bool editable) { details_panel_->set_editable(editable); });
    JobTableView* table = job_list_panel_->table();
    // One handler serves three events, as the details can go out of date in three ways: another
    // row is selected, the model is reset, or the shown row's data changes. The reset needs its
    // own connection because Qt's selection model drops its selection on a reset without emitting
    // selectionChanged.
    const auto follow = [this](const auto&...) { show_selected_row_details(); };
    connect_guarded(table->selectionModel(), &QItemSelectionModel::selectionChanged, follow);
    connect_guarded(table->model(), &QAbstractItemModel::modelReset, follow);
    connect_guarded(table->model(), &QAbstractItemModel::dataChanged, follow);
}

void App::show_selected_row_details() {
    const std::optional<int> row = job_list_panel_->table()->first_selected_row();
    // The table can still name a row that the list no longer has, if the list shrank before the
    // model was rebuilt. With three jobs, row 3 fails the test and the pane is given no row,
    // instead of reading past the end.
    if (!row || *row >= static_cast<int>(jobs_.size())) return details_panel_->show_row(nullptr);
    const auto position = static_cast<size_t>(*row);
    details_panel_->show_row(&jobs_[position], &jobs_.result(position),
                             success_words_commands_->press_to_teach(position));
}

// run_commands_ is used without the test that the rows_rebuilt callback makes, so this may be
// called only once build_ui has finished. The cell positions are narrowed to int because Qt
// numbers rows that way.
void App::show_changed_rows(size_t first, size_t last) {
    run_commands_->list_changed();
    job_list_panel_->table()->rows_changed(static_cast<int>(first), static_cast<int>(last));
}

}  // namespace tavno
