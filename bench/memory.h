// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <cstddef>
#include <map>
#include <string>

class Results;
class TempFolder;

// What the editor holds in memory, each figure from a child process that starts from a
// fresh window, so that what it reports of the process's memory is the editor's alone.

// The child modes: eight pages of pageSize each; one file opened in a fresh window.
int memoryMode(std::size_t pageSize);
int loadMode(const std::string &path);

// Runs this program as a child with the arguments, and gives the "name: number" lines it
// printed.
std::map<std::string, double> runChild(const QStringList &arguments);

// Runs the children and reports their figures; smoke: small sizes and no targets.
void runMemory(Results &results, const TempFolder &folder, bool smoke);
