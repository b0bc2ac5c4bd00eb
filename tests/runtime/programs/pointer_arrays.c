/* Arrays of pointers: an element is a pointer, and indexing it or taking what it points at
 * reaches the object it points at, in const tables and in arrays in RAM alike. */
#include "check.h"

char *words[] = {"ab", "cd", 0};
static const char *names[] = {"red", "green"};
const char *colours[] = {"cyan", "blue"};
int a = 5, b = 7;
int *ptrs[2] = {&a, &b};
unsigned char ramp[2] = {200, 255};
unsigned char *bytes[1] = {0};
char *empty[4] = {0};

int count(char **list)
{
    int n = 0;
    while (list[n]) n++;
    return n;
}

int main(void)
{
    char *p;
    int n = 0;
    int i = 1;
    check(words[1][1] == 'd');
    check(*words[0] == 'a');
    check(words[2] == 0);
    for (int k = 0; words[k]; k++) n++;
    check(n == 2);
    words[2] = "xyz";
    check(words[2][2] == 'z');
    check(names[1][4] == 'n');
    check(names[i][i] == 'r');
    check(colours[1][3] == 'e');
    check(*colours[0] == 'c');
    check(*ptrs[1] == 7);
    *ptrs[0] = 9;
    check(a == 9);
    check(ptrs[1][0] == 7);
    bytes[0] = ramp;
    check(bytes[0][1] == 255);
    check(*bytes[0] > 100);
    p = names[0];
    check(p[2] == 'd');
    check(empty[3] == 0);
    empty[0] = "q";
    check(count(empty) == 1);
    put_string("DONE", 20, 1);
    for (;;) ;
}
