// Zero-window nodes of four plies and more: cut nodes, all nodes and the exclusion search.
#include "search/nodes.h"

template <Side Us> int CutNode(Position*, int, int) { return 0; }
template <Side Us> int CutNodeCheck(Position*, int, int) { return 0; }
template <Side Us> int AllNode(Position*, int, int) { return 0; }
template <Side Us> int AllNodeCheck(Position*, int, int) { return 0; }
template <Side Us> int ExclusionSearch(Position*, int, int, Move) { return 0; }
template <Side Us> int ExclusionSearchCheck(Position*, int, int, Move) { return 0; }

template int CutNode<White>(Position*, int, int);
template int CutNode<Black>(Position*, int, int);
template int CutNodeCheck<White>(Position*, int, int);
template int CutNodeCheck<Black>(Position*, int, int);
template int AllNode<White>(Position*, int, int);
template int AllNode<Black>(Position*, int, int);
template int AllNodeCheck<White>(Position*, int, int);
template int AllNodeCheck<Black>(Position*, int, int);
template int ExclusionSearch<White>(Position*, int, int, Move);
template int ExclusionSearch<Black>(Position*, int, int, Move);
template int ExclusionSearchCheck<White>(Position*, int, int, Move);
template int ExclusionSearchCheck<Black>(Position*, int, int, Move);
