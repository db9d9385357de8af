// The backup tool's strings (English), made into SafeCopy.zres beside the programs at build
// time.
#include "SafeCopy.h"
#include "platform/resources.h"

namespace safecopy {

namespace {

// Holds the tool's English messages and captions in one constant table, keyed by the ids of the
// shared header and filed under the module name. A message and its caption are separate entries,
// so one caption such as IDS_BACKUP_CAPTION can serve several messages. The %s in
// IDS_CREATE_FOLDER is the place for the folder's path and has to survive a rewording. The tests
// spell out many of these texts word for word, so a changed text needs its expected value changed
// too.
const platform::res::StringTable kEnglish(
    kModule, LANGID_ENGLISH_US,
    {
        {IDS_CAPTION, "Orvex Data Backup/Restore"},
        {IDS_BROWSE_TITLE, "Select of folder"},
        {IDS_BACKUP_DONE, "Backup is completed."},
        {IDS_BACKUP_FAILED, "Fail to back up."},
        {IDS_OLE_FAILED, "Fail to initialize OLE. Please verify the version of OLE library."},
        {IDS_RESTORE_DONE, "Restore of backup data is completed."},
        {IDS_RESTORE_CONFIRM, "The current database will not be available since it is replaced."},
        {IDS_RESTORE_FAILED, "Fail to restore the backup data."},
        {IDS_NO_UI_LIBRARY,
         "Can not launch SafeCopy.exe because UI Library is not installed. Install UI Library using the "
         "product recovery CD-ROM."},
        {IDS_BACKUP_BAR_RUNNING, "Cannot backup since Orvex is running.\nPlease exit Orvex."},
        {IDS_BACKUP_CAPTION, "Orvex Backup"},
        {IDS_RESTORE_CAPTION, "Orvex Restore"},
        {IDS_RESTORE_BAR_RUNNING, "Restore the backup since Orvex is running.\nPlease exit Orvex."},
        {IDS_NO_BACKUP, "Can not restore since there is no backup data."},
        {IDS_START_BAR_RUNNING, "Can not backup/restore since Orvex is running.\nPlease exit Orvex."},
        {IDS_CREATE_FOLDER, "The specified folder does not exit.\nCreate a new folder %s and backup."},
        {IDS_START_CAPTION, "Orvex Backup/Restore"},
    });

}  // namespace

}  // namespace safecopy
