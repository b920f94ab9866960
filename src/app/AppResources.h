// Resource ids of the main frame, as resources/menus/app.menu, resources/dialogs/app.dlg and
// resources/strings/60-app.tsv define them (a test checks that they agree).
#pragma once

#include "platform/base/WinTypes.h"

namespace halmora::app
{
constexpr UINT IDR_MAINFRAME = 23000;
constexpr UINT IDR_PROJECTTYPE = 23001;
constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_CLOSE = 0xE102;
constexpr UINT ID_FILE_SAVE = 0xE103;
constexpr UINT ID_FILE_SAVE_AS = 0xE104;
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr UINT ID_FILE_MRU_FILE4 = 0xE113;
constexpr UINT ID_EDIT_UNDO = 0xE12B;
constexpr UINT ID_EDIT_REDO = 0xE12C;
constexpr UINT ID_WINDOW_CASCADE_ALL = 0xE132;
constexpr UINT ID_WINDOW_TILE_ALL = 0xE133;
constexpr UINT ID_WINDOW_NEXT_PANE = 0xE136;
constexpr UINT ID_APP_ABOUT = 0xE140;
constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_HELP_INDEX = 0xE142;
constexpr UINT ID_TRANSPORT_PLAY = 32865;
constexpr UINT ID_TRANSPORT_STOP = 32958;
constexpr UINT ID_TRANSPORT_LOOP = 39692;
constexpr UINT ID_OPTIONS_INPUT_MONITORING = 33289;
constexpr UINT ID_OPTIONS_HARDWARE_CONTROLLER = 42483;
constexpr UINT ID_OPTIONS_ADMINISTRATION = 33592;
constexpr UINT ID_VIEW_MIXER = 33366;
constexpr UINT ID_FILE_EXPORT_DUMP = 33004;
constexpr UINT ID_FILE_EXPORT_FLOAT16 = 33509;
constexpr UINT ID_FILE_EXPORT_FLOAT20 = 33510;
constexpr UINT ID_FILE_EXPORT_FLOAT24 = 33511;
constexpr UINT ID_FILE_SAVE_COPY = 42239;
constexpr UINT ID_FILE_SAVE_TEMPLATE = 33638;

// Status-bar slots 1 and 2 (their indicator texts are empty).
constexpr UINT ID_INDICATOR_SLOT1 = 23040;
constexpr UINT ID_INDICATOR_SLOT2 = 23041;

constexpr UINT IDD_APP_START = 23010;
constexpr UINT IDC_START_NEW = 23011;
constexpr UINT IDC_START_TEMPLATE = 23012;
constexpr UINT IDC_START_HELP = 23013;
constexpr UINT IDC_START_RECORDING = 23014;
constexpr UINT IDC_START_OPEN = 23015;
constexpr UINT IDD_APP_QUESTION = 23020;
constexpr UINT IDC_QUESTION_TEXT = 23021;
constexpr UINT IDC_QUESTION_BUTTON1 = 23022;
constexpr UINT IDC_QUESTION_DONT_ASK = 23026;

constexpr UINT IDD_PLEASE_WAIT = 651;
constexpr UINT IDC_PLEASE_WAIT_TEXT = 23050;
constexpr UINT IDD_ABORT_PROGRESS = 690;
constexpr UINT IDC_ABORT_TEXT = 23051;
constexpr UINT IDC_ABORT_PROGRESS = 23052;
constexpr UINT IDC_ABORT_PERCENT = 23053;
constexpr UINT IDC_ABORT_BUTTON = 4043;

constexpr UINT IDS_APP_READY = 23030;
constexpr UINT IDS_APP_SAVE_CHANGES = 23031;
constexpr UINT IDS_APP_OPEN_FAILED = 23032;
constexpr UINT IDS_APP_NO_HELP = 23033;
constexpr UINT IDS_APP_ABOUT = 23034;
constexpr UINT IDS_APP_SAVE_FAILED = 23035;
constexpr UINT IDS_APP_PROGRESS = 23036;
} // namespace halmora::app
