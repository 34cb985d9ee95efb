// Control and menu ids of the thesaurus editor's windows (3000-3299 of ZuvoRobot.exe's ids).
#pragma once

// Editor window.
#define IDC_EDITOR_LIST 3001
#define IDM_EDITOR_NEW 3101
#define IDM_EDITOR_OPEN 3102
#define IDM_EDITOR_SAVE 3103
#define IDM_EDITOR_SAVE_AS 3104
#define IDM_EDITOR_EXIT 3105
#define IDM_EDITOR_ADD 3110
#define IDM_EDITOR_EDIT 3111
#define IDM_EDITOR_INSERT 3112
#define IDM_EDITOR_CLEAR 3113
#define IDM_EDITOR_DELETE 3114
#define IDM_EDITOR_SELECT_ALL 3115
#define IDM_EDITOR_KEYWORD_HELP 3120

// Open dialog "选择词库".
#define IDC_OPEN_LIST 3201
#define IDC_OPEN_DELETE 3202
#define IDC_OPEN_RENAME 3203

// Entry dialog.
#define IDC_ENTRY_KEYWORD_LABEL 3251
#define IDC_ENTRY_KEYWORD 3252
#define IDC_ENTRY_REPLY_LABEL 3253
#define IDC_ENTRY_REPLY 3254
#define IDM_ENTRY_LINE_BREAK 3260
#define IDM_ENTRY_PASTE 3261
