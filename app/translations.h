#pragma once

class QCoreApplication;

// Loads Qt's own Chinese translations (qtbase_zh_CN.qm from Qt's translations
// folder) into the application, so that the standard buttons and dialogs read
// 确定, 取消, 是, 否 whatever the user's locale. False when the file is not
// installed; the program then still runs, its own texts being Chinese anyway.
// Call once, after the application object exists.
bool installQtTranslations(QCoreApplication &app);

// Makes Chinese (China) the locale of every text Qt writes for the program,
// dates and numbers in dialogs included, whatever the user's locale. Call
// before the first window is built.
void useChineseLocale();
