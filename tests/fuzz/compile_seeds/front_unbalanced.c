main() { g = (1 + ; }
f(a, b int a; { return a + ; }
main() { int x[; char *; x[2 = ; }
main() { for (;;
main() { switch (g) { case 1: default: case 2: }
}}}}{{{{
main() { g = "abc ; }
