#pragma once
// The resource strings of the main window and the dialogs: every message, caption and hint
// that the user reads, in one place. Plain QString constants over static data (QStringLiteral),
// so using one costs no allocation. Defined in rs.cpp; not for other static initialisers.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace Rs {

// Message boxes.
extern const QString Error;
extern const QString Warning;
extern const QString Message;

// Common buttons and file filters.
extern const QString Ok;
extern const QString Cancel;
extern const QString Close;
extern const QString Open;
extern const QString Save;
extern const QString All_files_filter;

// Main window: tabs, toolbar, status bar.
extern const QString Main_title;
extern const QString Graphs_tab;
extern const QString Log_tab;
extern const QString Toolbar_title;
extern const QString Open_hint;
extern const QString Save_hint;
extern const QString Save_recording;
extern const QString Save_recording_hint;
extern const QString Print;
extern const QString Print_hint;
extern const QString Copy;
extern const QString Copy_hint;
extern const QString Export;
extern const QString Export_hint;
extern const QString Export_short;
extern const QString Settings;
extern const QString Program_settings;
extern const QString Adapters;
extern const QString Adapters_hint;
extern const QString No_adapters_found;
extern const QString Net;
extern const QString Net_hint;
extern const QString Params;
extern const QString Params_hint;
extern const QString Stats;
extern const QString Reset_stats;
extern const QString Net_configured;
extern const QString Net_not_configured;
extern const QString Adapter_prefix;
extern const QString No_adapter_selected;
extern const QString Open_net_config_failed;
extern const QString Net_config_not_understood;  // %1: the file
extern const QString Net_config_kept;
extern const QString Graph_config_damaged;      // %1: the file
extern const QString Graph_config_moved_aside;  // %1: where it is now
extern const QString Graph_config_kept;
extern const QString Log_not_written;
extern const QString Command_line_hint;
extern const QString No_reply_prefix;

// State page: tab, column headers and their hints, the age of the last reply.
extern const QString State_tab;
extern const QString State_headers[13];
extern const QString State_hints[13];
extern const QString Age_seconds;
extern const QString Age_minutes;
extern const QString Age_hours;
extern const QString No_polls;

// Graphs page: recording, files, export, printing.
extern const QString Graph_file_filter;
// The save dialog tells what a .ngd loses; a .ksvrec (a recording file) loses nothing.
extern const QString Graph_file_save_filter;
extern const QString Recording_file_filter;
extern const QString Graph_or_recording_filter;
extern const QString Clear_values;
extern const QString Clear_values_hint;
extern const QString Stop;
extern const QString Record;
extern const QString Stop_hint;
extern const QString Record_hint;
extern const QString No_net_config;
extern const QString Clear_values_query;
extern const QString Values_not_saved;
extern const QString Save_graphs_title;
extern const QString Save_recording_title;
extern const QString Save_graphs_failed;
extern const QString Open_graphs_title;
extern const QString Open_graphs_failed;
extern const QString Not_a_graph_file;
extern const QString Export_title;
extern const QString Export_failed;
extern const QString Print_failed;

// Graph list.
extern const QString Add_graph;
extern const QString Add_graph_hint;
extern const QString Delete_graph;
extern const QString Delete_graph_hint;
extern const QString Link_column;
extern const QString Color_column;
extern const QString Visible_column;
extern const QString Value_column;
extern const QString Link_hint;
extern const QString Color_hint;
extern const QString Visible_hint;
extern const QString Value_hint;
extern const QString Graph_exist;
extern const QString Delete_graph_query;
extern const QString Limits_action;

// Limits dialog.
extern const QString Limits_title;
extern const QString Low_limit;
extern const QString High_limit;
extern const QString No_limit;
extern const QString Bad_limit;
extern const QString Crossed_limits;
extern const QString Alarm_prefix;
extern const QString Warning_prefix;
extern const QString Alarm_group;
extern const QString Warning_group;
extern const QString Stability_group;
extern const QString Hold_time;
extern const QString Hysteresis;
extern const QString Stability_window;
extern const QString Max_sd;
extern const QString Max_drift;
extern const QString Not_judged_hint;
extern const QString Bad_number;

// Alarms: the banner, the stability mark, the settings.
extern const QString Acknowledge;
extern const QString Acknowledge_hint;
extern const QString Alarm_since;
extern const QString Stable_mark;
extern const QString Stable_text;
extern const QString Unstable_text;
extern const QString Stability_column;
extern const QString Stability_tip;
extern const QString Alarms_group;
// The range panel.
extern const QString Range_action;
extern const QStringList Range_headers;
extern const QString Copy_range;
extern const QString Export_range;
extern const QString Close_range;
extern const QString Alarm_notify;
extern const QString Alarm_sound;
extern const QString Alarm_command;
extern const QString Alarm_command_hint;
extern const QString Alarm_command_not_absolute;

// Chart view.
extern const QString Frame_5_min;
extern const QString Frame_15_min;
extern const QString Frame_30_min;
extern const QString Frame_1_hour;
extern const QString Frame_2_hours;
extern const QString Whole_record;
extern const QString Whole_record_hint;
extern const QString Y_scale_hint;
extern const QString Y_auto;
extern const QString Y_auto_hint;
extern const QString Scale_hint;
extern const QString Frame;
extern const QString Frame_hint;
extern const QString Catch;
extern const QString Catch_hint;
extern const QString Catch_none;
extern const QString Catch_empty_link;
extern const QString Elapsed_axis;
extern const QString Clock_axis;
extern const QString T_left_axis;
extern const QString T_axis_label;
extern const QString R_axis_label;  // the right axis while T has the left one
extern const QString Legend_item;   // the chart menu's legend switch
extern const QString Take_rx_hint;  // the calculator's "…" beside Rx1 and Rx2

// Find dialog.
extern const QString Find_title;
extern const QString Find_label;
extern const QString Match_case;
extern const QString Whole_word;
extern const QString Find_next;

// Network configuration dialog.
extern const QString Net_config_title;
extern const QString Net_config_hint;
extern const QString Net_config_filter;
extern const QString Address;
extern const QString Description;
extern const QString Open_net_config_title;
extern const QString Save_net_config_title;
extern const QString Save_net_config_failed;

// Parameters dialog.
extern const QString Params_title;
extern const QString Device_group;
extern const QString Address_hint;
extern const QString Password;
extern const QString Password_hint;
extern const QString Calibration;
extern const QString Ro1_hint;
extern const QString Ro2_hint;
extern const QString Rx1_hint;
extern const QString Rx2_hint;
extern const QString Ro1_label;
extern const QString Rx1_label;
extern const QString Ro2_label;
extern const QString Rx2_label;
extern const QString Calc_hint;
extern const QString Read;
extern const QString Read_hint;
extern const QString Write;
extern const QString Write_hint;
extern const QString Done;
extern const QString Coeffs_mismatch;
extern const QString Write_to_all_query;  // before a write to the broadcast address

// The fit panel of the parameters dialog.
extern const QString Fit_panel;
extern const QString Fit_t;
extern const QString Fit_r;
extern const QString Fit_residual;
extern const QString Fit_reference;
extern const QString Fit_reference_hint;
extern const QString Fit_no_reference;
extern const QString Fit_take;
extern const QString Fit_take_hint;
extern const QString Fit_take_unavailable;
extern const QString Fit_run;
extern const QString Fit_run_hint;
extern const QString Fit_add_hint;
extern const QString Fit_delete_hint;
extern const QString Fit_result;
extern const QString Fit_uncertainties;
extern const QString Fit_no_uncertainties;
extern const QString Bad_address;
extern const QString Write_interrupted;

// The journal of the recording and the recording's own course.
// "Обнаружена несохранённая запись от %1 (%2).\nВосстановить её?", %2 from points_count
extern const QString Restore_recording_query;
extern const QString Restore_failed;
extern const QString Restore_source_gone;
extern const QString Restore_source_changed;
extern const QString Restore_source_unreadable;
extern const QString Restore_title;
extern const QString Journal_moved_aside;
extern const QString Journal_unavailable;
extern const QString Journal_in_use;
extern const QString Record_paused_no_adapter;
extern const QString Polling_paused_params;

// Settings dialog.
extern const QString Load_last_net_config;
extern const QString Load_last_graph_config;
extern const QString Auto_connect;
extern const QString Keep_log;
extern const QString Export_to_txt;
extern const QString Polling_period;
extern const QString Resume_after_reconnect;
extern const QString Record_at_start;
extern const QString Polling_period_range;  // %1, %2: the bounds
extern const QString Remote_group;
extern const QString Remote_enabled;
extern const QString Remote_bind;
extern const QString Remote_port;
extern const QString Remote_token;
extern const QString Remote_copy;
extern const QString Remote_port_range;

// Reset statistics dialog.
extern const QString Thermometer;
extern const QString Thermometer_hint;
extern const QString Total;
extern const QString Total_hint;
extern const QString Clear;

extern const QString Help_title;
// The file dialogs' type column: a folder, a file ("Файл NGD" with its suffix).
extern const QString Folder_type;
extern const QString File_type;
// The tooltip of an address field that swallowed a character.
extern const QString Address_chars_hint;

// The Russian form of a noun after the count `n`: 1, 21, 101 … `one`; 2–4, 22–24 … `few`;
// 0, 5–20, 25–30, 111–114 … `many`.
const QString& plural(std::uint64_t n, const QString& one, const QString& few, const QString& many);
// The count with its noun: "1 точка", "134 точки", "11 точек".
QString points_count(std::uint64_t n);
// A file's size as Russian file managers write it: "1 байт", "512 байт", "2,09 КБ", "3,50 МБ"
// (binary steps of 1024, two decimals past bytes). Qt's own Russian form says "KiB" and "500
// байты".
QString data_size(std::uint64_t bytes);

// A KALVOS adapter whose product name is in no [Adapters] key; %1 its "product #serial".
extern const QString Unlisted_adapter_question;
// The first start with an empty network configuration.
extern const QString Net_config_offer;

}  // namespace Rs
