int g;
main()
{
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
{ while (g) {
g = (
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
(
1;
