/* The floor of bench/run-startup: a program that does nothing, linked
   statically, so that what it costs is the kernel's exec and exit and the C
   library's own start. */
int main(void)
{
    return 0;
}
