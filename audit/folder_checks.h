#pragma once
// The steps of one member folder's audit (not for other modules): they share
// one FolderScan and fill its result in the order of their messages.

#include "audit/folder_scan.h"

// Documents (audit/document_checks.cpp): the files per code, and the codes required.
void count_codes(FolderScan &scan);
void check_required_codes(FolderScan &scan);

// Files (audit/file_checks.cpp): the JPEG portrait, standard names, sizes.
void check_portrait(FolderScan &scan);
void check_names(FolderScan &scan);
void check_sizes(FolderScan &scan);
