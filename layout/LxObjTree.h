// Walkers that send one query code to every object of an object tree: the objects of a list,
// the members of groups and the objects in table cells. An object receives the address of
// the entry that holds it and may store a replacement there (queries 37 and 40).
#pragma once

class CLxObjList;
class LxObjCells;

// Every object of the list; groups and tables are descended into, not asked themselves.
void QueryObjectTree(CLxObjList& list, int code);
// Every object held in the table's cells.
void QueryCellTree(LxObjCells& table, int code);
